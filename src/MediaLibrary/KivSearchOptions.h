#pragma once
// The search options of a media kind, prepared before its first search: the
// machine's drives with kind, size and volume label, the fixed drives that a
// first complete search offers, and the kind's extension list, written as
// "Masks" into the search settings every time an options object is made.
//
// The platform's switch that keeps drive probes from raising system dialogs
// has no counterpart here: probing a drive without media never prompts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Object.h"

// Drive record kinds, stored as their byte values 0 to 5.
enum class TKivDriveKind : uint8_t { Removable, Fixed, Network, CompactDisc, RamDisk, Other };

struct TKivDriveRecord {
    std::string Drive;  // "C:\"
    TKivDriveKind Kind = TKivDriveKind::Other;
    // Total bytes of fixed drives and RAM disks (-1 when not ready), else 0.
    int64_t Size = 0;
    // Fixed drives and RAM disks: the volume label ('' when none); "Network
    // drive" and "Compact disc" for those kinds; '' otherwise.
    std::string Label;
};

// One record per drive present, in letter order A to Z.
class TKivDriveInformation : public TObject {
public:
    // Refreshes.
    TKivDriveInformation();

    void Refresh();
    void Clear();
    int Count() const { return static_cast<int>(m_Items.size()); }
    // A copy of the record at index; false for an index outside the list.
    bool GetItem(int index, TKivDriveRecord& record) const;

private:
    std::vector<TKivDriveRecord> m_Items;
};

class TKivSearchOptions : public TObject {
public:
    // Lists the drives, then initialises: loads "GreyDrives"; when it is empty
    // (no complete search has run) FixedDrives := the fixed drives' roots;
    // MaskList := the entries of DefaultFiles, saved as "Masks".
    TKivSearchOptions();

    std::unique_ptr<TKivDriveInformation> Drives;
    std::unique_ptr<TMusicStringList> FixedDrives;
    std::unique_ptr<TMusicStringList> MaskList;
    std::unique_ptr<TMusicStringList> GreyDrives;
    std::string DefaultFiles;  // comma text of extensions with their dots

protected:
    enum class TInitialisation { Now, ByDerivedClass };
    explicit TKivSearchOptions(TInitialisation initialisation);
    // The initialisation described at the constructor.
    void Initialise();
};

// Options whose extension list the user may configure: the value "Files"
// (comma text) of the current user's key Software\Arvelon\KivPlayer\<subKey>
// replaces defaultFiles when it holds at least one entry. A missing key or
// value, and errors reading it, keep defaultFiles.
class TKivSearchOptionsEx : public TKivSearchOptions {
public:
    TKivSearchOptionsEx(const std::string& subKey, const std::string& defaultFiles);
};
