#include "MediaLibrary/KivSearchOptions.h"

#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"

namespace {

TKivDriveRecord MakeRecord(char letter, Platform::TDriveType type) {
    TKivDriveRecord record;
    record.Drive = std::string(1, letter) + ":\\";
    switch (type) {
        case Platform::TDriveType::Removable:
            record.Kind = TKivDriveKind::Removable;
            break;
        case Platform::TDriveType::Fixed:
            record.Kind = TKivDriveKind::Fixed;
            break;
        case Platform::TDriveType::Remote:
            record.Kind = TKivDriveKind::Network;
            record.Label = "Network drive";
            break;
        case Platform::TDriveType::CdRom:
            record.Kind = TKivDriveKind::CompactDisc;
            record.Label = "Compact disc";
            break;
        case Platform::TDriveType::RamDisk:
            record.Kind = TKivDriveKind::RamDisk;
            break;
        default:
            record.Kind = TKivDriveKind::Other;
            break;
    }
    if (record.Kind == TKivDriveKind::Fixed || record.Kind == TKivDriveKind::RamDisk) {
        uint64_t freeBytes = 0, totalBytes = 0;
        record.Size =
            Platform::GetDriveSpace(letter, freeBytes, totalBytes) ? static_cast<int64_t>(totalBytes) : -1;
        record.Label = Platform::GetDriveLabel(letter);
    }
    return record;
}

}  // namespace

TKivDriveInformation::TKivDriveInformation() {
    Refresh();
}

void TKivDriveInformation::Refresh() {
    Clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        Platform::TDriveType type = Platform::GetDriveType(letter);
        if (type != Platform::TDriveType::NoDrive)
            m_Items.push_back(MakeRecord(letter, type));
    }
}

void TKivDriveInformation::Clear() {
    m_Items.clear();
}

bool TKivDriveInformation::GetItem(int index, TKivDriveRecord& record) const {
    if (index < 0 || index >= Count())
        return false;
    record = m_Items[static_cast<size_t>(index)];
    return true;
}

TKivSearchOptions::TKivSearchOptions() : TKivSearchOptions(TInitialisation::Now) {}

TKivSearchOptions::TKivSearchOptions(TInitialisation initialisation)
    : Drives(std::make_unique<TKivDriveInformation>()),
      FixedDrives(std::make_unique<TMusicStringList>()),
      MaskList(std::make_unique<TMusicStringList>()),
      GreyDrives(std::make_unique<TMusicStringList>()) {
    if (initialisation == TInitialisation::Now)
        Initialise();
}

void TKivSearchOptions::Initialise() {
    GetList(skGreyDrives, *GreyDrives);
    if (GreyDrives->Count() == 0) {
        TKivDriveRecord record;
        for (int i = 0; Drives->GetItem(i, record); ++i) {
            if (record.Kind == TKivDriveKind::Fixed)
                FixedDrives->Add(record.Drive);
        }
    }
    MaskList->SetCommaText(DefaultFiles);
    SetList(skMasks, *MaskList);
}

TKivSearchOptionsEx::TKivSearchOptionsEx(const std::string& subKey, const std::string& defaultFiles)
    : TKivSearchOptions(TInitialisation::ByDerivedClass) {
    DefaultFiles = defaultFiles;
    try {
        Platform::TRegistry reg;
        std::string files;
        if (reg.OpenKeyReadOnly("\\Software\\Arvelon\\KivPlayer\\" + subKey) &&
            reg.TryReadString("Files", files)) {
            TStringList list;
            list.SetCommaText(files);
            if (list.Count() > 0)
                DefaultFiles = list.GetCommaText();
        }
    } catch (const std::exception&) {
        // A store that cannot be read keeps the default list.
    }
    Initialise();
}
