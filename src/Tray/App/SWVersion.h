#pragma once
// Unit SWVersion: the software update offer. The music centre publishes, as
// its property "SoftwareVersionsEx", which versions of the PC software it
// expects and where their setup programs lie below the setup folder (the
// device setting 6). TSWUpdate compares the installed version with them and
// offers the update: mandatory (2) below the minimum, optional (1) below the
// latest, none (0) otherwise.
//
// "SoftwareVersionsEx" is outside input: exactly 8 lines (latest, minimum,
// setup file and its parameters, for product 0 and then product 1), at most
// MaxSoftwareVersionsSize bytes; anything else is no offer.
//
// The setup program is a Windows program that the device names from its
// share: it is never run. "Now" shows where it lies and logs it. The release
// notes open with the desktop's opener only from inside the setup folder
// (no ".." component, a regular .pdf file).
//
// Ownership: the update owns the stored record; the menu is not owned.
// Thread: main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Graphics/FormKit.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform {
class TProcess;
}
class TTrayPopupMenu;
class TSWVersionForm;

using TVersionNumbers = std::array<int32_t, 4>;

struct TSWVersion {
    uint8_t Product = 0;  // 0 KivPlayer, 1 KivPort
    TVersionNumbers Latest{};
    TVersionNumbers Minimum{};
    std::string Setup;  // relative to the setup folder
    std::string Parameters;

    bool operator==(const TSWVersion&) const = default;
};

// Larger property texts are no offer.
constexpr size_t MaxSoftwareVersionsSize = 4096;

// The four numbers of a version text: its runs of decimal digits in order
// (other characters are skipped), at most four; the rest stay 0. A run too
// long for an int32 ends the parse.
void ParseVersion(std::string_view text, TVersionNumbers& numbers);

// The two products' records of the property text; false when it is larger
// than MaxSoftwareVersionsSize or not exactly 8 lines.
bool ParseSoftwareVersions(std::string_view text, std::array<TSWVersion, 2>& products);

// 2 when installed is below the minimum, else 1 when below the latest, else 0.
int CompareSoftwareVersion(const TVersionNumbers& installed, const TSWVersion& offered);

class TSWUpdate : public TComponent, private Platform::TMessageHandler {
public:
    // The offer's message to the tray: LParam's low byte is the mode.
    static constexpr uint32_t WM_SWVERSION = Platform::WM_USER + 3;
    static constexpr uint32_t ReadMeTimeoutMs = 30000;
    // The reader maker's page named at the end of the guide messages.
    static constexpr const char* ReaderAddress = "https://get.adobe.com/reader/";

    // menu: the tray menu, which gets the items "&Update Software" and its
    // separator at 0 and 1, hidden until an optional offer is postponed.
    TSWUpdate(TComponent* owner, TTrayPopupMenu* menu);
    void BeforeDestruction() override;

    // Compares the installed version with the stream's property text, keeps
    // the product's record and posts WM_SWVERSION with the result (0 too).
    int CheckSoftwareVersions(TStream& stream);
    // The offer dialog of mode 1 (optional) or 2 (mandatory); other modes and
    // an offer that comes while the dialog is open show nothing.
    void OfferUpdate(int mode);
    // Shows and logs where the setup program lies; never runs it. False.
    bool StartUpdate(const TSWVersion& record);
    // Opens the release notes of the stored record's product.
    void ShowReadMe();

    // The record of the last offer, nullptr before any.
    const TSWVersion* Stored() const { return m_Stored ? &*m_Stored : nullptr; }
    Platform::TWindowHandle Handle() const { return m_Window.Handle(); }

    // ---- seams (tests) ----
    // The installed version of product kind (1 KivPort, 0 KivPlayer).
    std::function<bool(int kind, TVersionNumbers& version)> ReadInstalledVersion;
    std::function<std::unique_ptr<Platform::TProcess>(const std::vector<std::string>& argv)> StartProgram;
    std::function<void(const std::string& text, TMessageBoxKind kind)> MessageBox;
    std::function<void(const std::string& line)> Log;
    // Called with the dialog before it is shown modally.
    std::function<void(TSWVersionForm& form)> OnOfferShowing;

private:
    void HandleMessage(Platform::TMessage& message) override;
    void UpdateSoftwareClick(TObject* sender);
    void ReadMeClick(TObject* sender);
    // Setting 6 followed by Setup, and whether Setup stays inside it.
    std::string SetupFolder();

    Platform::TMessageWindow m_Window;
    TTrayPopupMenu* m_Menu;  // non-owning
    std::optional<TSWVersion> m_Stored;
    bool m_Offering = false;
};
