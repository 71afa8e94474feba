#pragma once
// The runtime package's information about the installation and the networked
// music centre: product type and names, the share's drive and path, the
// numbered device settings, the colour-list GUIDs.
//
// Everything lives in the current user's registry under
// "Software\Arvelon\KivLinkMedia" (values, with their defaults):
//   "ProductType"          DWORD   2 (a PC with a networked music centre);
//                                  1 the programs run on the music centre itself,
//                                  0 a plain PC
//   "ProductName"          string  "KivSound 5"
//   "ProductFriendlyName"  string  '' (the product name stands in)
//   "ConnectedProduct"     DWORD   the kind the product answering on the share
//                                  identified as at its last connection; by
//                                  default the index of ProductName in
//                                  ProductNameArray (0 when it is none of them)
//   "UpgradedFiles"        DWORD   0: the share holds upgraded files
//   "Drives"               string  '' : drive table settings ("E=/mnt/centre",
//                                  see Platform/System/DriveTable.h)
//   "SoftwareVersion<n>"   string  the installed version of product n, "a.b.c.d"
//   numbered settings: see TKivLinkMediaRegistry.
// The share is the folder the drive table names by the share's letter (E:);
// the share's root folder (setting 6) is "E:\zq-share\" by default.
//
// The channel to the music centre is unit Kivlinkmediaaccess
// (KivLinkMediaAccess.h), the connection KivLinkMediaConnect.h, the pinger
// KivLinkMediaPinger.h.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Object.h"
#include "Platform/Classes/Strings.h"
#include "Platform/System/Guid.h"

// The registry key of the device services.
extern const char* const KivLinkMediaKey;

// --- Kivlinkmediainformation -------------------------------------------------------

uint8_t ProductType();
void SetProductType(uint8_t productType);
std::string ProductName();
// The product as a number, for the rules that compare it with 0 and 1: the
// DWORD "ProductCode" when present, else 1 (KivPort) with the link hardware,
// else 0 (KivPlayer).
int32_t ProductNameCode();
std::string ProductFriendlyName();
// The friendly name of the product named name: the stored friendly name when
// name is the configured product (without regard to case), else name itself.
std::string ProductFriendlyName(const std::string& name);
// The kind of the product answering on drive (0 = the share's drive): the
// stored "ConnectedProduct", or 0 when the share is not reachable.
uint8_t IdentifiyProductConnected(char drive);
// True when the share is reachable and holds upgraded files.
bool UpgradedKivFilesFound(char drive);
// The share's drive letter (upper case), the first character of setting 6; 0 when none.
char GetKivLinkMediaDrive();
// The share's root folder with a trailing "\" ('' when none).
std::string GetKivLinkMediaPath();
// The product type is 1 or 2, the share's drive is ready and its root folder
// exists. Device work is skipped otherwise.
bool IsKivLinkMediaDriveAvaliable();
// Always false here: no wired-link hardware exists for this platform.
bool IsKivLinkPcHardwarePresent();

// --- Kivutils --------------------------------------------------------------------

std::string GetProductName();
void UpdateProductNameString(const std::string& productName);
// The connected product is the KivSound 5 and the share is reachable.
bool KivSound5Connected();
// The share's root folder as the PC reaches it, without a trailing "\"; it
// replaces the music centre's own root "E:\zq-share" in paths it stores.
std::string GetAbsoluteSharePath();
// The special favourites file "KivSpecialFav.txt" in the share's root folder:
// "name=value" lines. A new list (empty when there is no file), owned by the
// caller.
std::unique_ptr<TStringList> ReadKivSpecialFavFile();
// False when the file could not be written (the old file then stays).
bool WriteKivSpecialFavFile(TStrings& lines);

// Hands the registry's "Drives" settings to the drive table. Runs once by
// itself before the first answer above that needs the table; call it again
// after changing "Drives". A malformed value is refused whole and traced
// (DWriteLn) with the entry at fault (Platform::DriveTableError keeps it).
void LoadKivDriveSettings();
// LoadKivDriveSettings once per process, unless it already ran.
void EnsureKivDriveSettings();

// --- Kivlinkmediaregistrysettings ------------------------------------------------

// The numbered device settings, as registry values of KivLinkMediaKey:
//    6 "ShareRoot"       the share's root folder; default "<share letter>:\zq-share\"
//    7 "MusicFolder"     the share's music folder name; default "Music"
//    8 "PhotoFolder"     default "Photo"
//    9 "VideoFolder"     default "Video"
//   18 "GuideLanguage"   guide language code; default ''
//   19-21 "KeyboardText1".."KeyboardText3"; default ''
//   22 "KeyboardSwitch"  Boolean; default false
//   24 "TimeoutDarkness" integer; default 0
//   25 "KeyMessageMaxAge" integer, ms; default 250
// Any other id is the value "Setting<id>" without a default.
class TKivLinkMediaRegistry : public TObject {
public:
    TKivLinkMediaRegistry() = default;

    static std::string ValueName(int id);
    // The stored text, or the default when none is stored ('' for no default).
    std::string ReadString(int id);
    // The same; false (and text '') when neither a value nor a default exists.
    bool ReadString(int id, std::string& text);
    bool ReadBool(int id);
    bool WriteString(int id, const std::string& text);
    // With store: writes the default when the setting is missing or empty.
    // Answers whether the setting holds a non-empty text afterwards.
    bool ValidateString(int id, bool store);
    // An integer setting (a DWORD, or a text of digits); false when neither
    // stored nor defaulted.
    bool ReadValue(int id, int32_t& value);
    // The installed version of product kind from "SoftwareVersion<kind>";
    // false when missing or not four numbers.
    bool ReadSoftwareVersion(int kind, int32_t& major, int32_t& minor, int32_t& release, int32_t& build);
};

// --- Kivconstants ----------------------------------------------------------------

// The identifiers of the four colour lists on the PC and the music centre.
extern const TGUID CP_RED_GUID;
extern const TGUID CP_GREEN_GUID;
extern const TGUID CP_YELLOW_GUID;
extern const TGUID CP_BLUE_GUID;

// Product names by the kind IdentifiyProductConnected answers.
inline constexpr int ProductNameCount = 4;
extern const char* const ProductNameArray[ProductNameCount];
