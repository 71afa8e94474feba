// TMusicPhotoDatabase: links between PC files and their copies on the music
// centre's media drive.

#include <algorithm>
#include <cmath>

#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Text/TextUtils.h"

namespace {

std::vector<std::string> SplitComponents(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('\\', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// Equal components counted from the end (case-sensitive).
size_t TailMatch(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

uint64_t SizeOfRow(TMusicPhotoFilesTableClass* table) {
    TMusicFileRecord record;
    ReadStampBlock(table->FieldAttributes()->AsBytes(), record);
    return record.Size;
}

// A text or byte value as it stands; any other kind converted into holder.
std::string_view TextOf(const Platform::TDbValue& value, std::string (*convert)(const Platform::TDbValue&),
                        std::string& holder) {
    using TKind = Platform::TDbValue::TKind;
    if (value.Kind() == TKind::Text || value.Kind() == TKind::Blob)
        return value.Str();
    holder = convert(value);
    return holder;
}

}  // namespace

std::vector<std::string> TMusicPhotoDatabase::RelativeComponents(const std::string& path) const {
    // Both sides drop their drive the same way, so only the tail counts.
    std::string relative = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    if (!MediaFolder.empty()) {
        const size_t at = relative.find(MediaFolder);
        if (at != std::string::npos) {
            relative = relative.substr(at + MediaFolder.size());
            if (!relative.empty() && relative.front() == '\\')
                relative.erase(0, 1);
        }
    }
    if (!relative.empty() && relative.front() == '\\')
        relative.erase(0, 1);
    return SplitComponents(relative);
}

int32_t TMusicPhotoDatabase::FindLinkCandidate(int32_t fileId) {
    if (!FindFileRow(fileId))
        return -1;
    const bool onDevice = Files()->FieldLocation()->AsInteger() == DeviceLocation;
    const std::vector<std::string> own = RelativeComponents(Files()->FieldFilePath()->AsString());
    const std::string checksum = Files()->FieldChecksum()->AsBytes();
    const uint64_t size = SizeOfRow(Files());

    auto* cursor = Checksums();
    Activate(cursor, "ChecksumIndex");
    int32_t exact = -1, best = -1;
    size_t bestMatch = 0;
    int qualified = 0;
    if (cursor->FindKey({Platform::TDbValue::Bytes(checksum)}))
        for (; !cursor->Eof() && cursor->FieldChecksum()->AsBytes() == checksum; cursor->Next()) {
            const bool candidateOnDevice = cursor->FieldLocation()->AsInteger() == DeviceLocation;
            if (candidateOnDevice == onDevice || cursor->FieldLGReferenceID()->AsInteger() != -1)
                continue;
            const uint64_t other = SizeOfRow(cursor);
            const double smaller = static_cast<double>(std::min(size, other));
            const double larger = static_cast<double>(std::max(size, other));
            if (other != size && !(larger > 0 && smaller * 100 / larger > 100 - SizeToleranceLimit))
                continue;
            ++qualified;
            const size_t match = TailMatch(RelativeComponents(cursor->FieldFilePath()->AsString()), own);
            if (match == own.size()) {
                exact = cursor->FieldId()->AsInteger();
                break;
            }
            if (best == -1 || match > bestMatch) {
                best = cursor->FieldId()->AsInteger();
                bestMatch = match;
            }
        }
    if (exact != -1)
        return exact;
    if (qualified > 1 && bestMatch == 0)
        return -1;
    return best;
}

void TMusicPhotoDatabase::CountHidden(int32_t folderId, int32_t letterId, int delta) {
    for (int i = 0; i < std::abs(delta); ++i) {
        const THideChange change = delta > 0 ? THideChange::Hide : THideChange::Unhide;
        ChangeHiddenCount(m_FoldersTable, folderId, change);
        ChangeHiddenCount(m_LettersTable, letterId, change);
    }
}

bool TMusicPhotoDatabase::LinkFile(int32_t fileId) {
    const int32_t candidate = FindLinkCandidate(fileId);
    int32_t candidateHidden = -1;
    const bool linked = candidate != -1 && FindFileRow(candidate);
    if (linked) {
        candidateHidden = Files()->FieldHiddenId()->AsInteger();
        m_FileTable->Edit();
        Files()->FieldLGReferenceID()->SetAsInteger(fileId);
        m_FileTable->Post();
    }
    if (!FindFileRow(fileId))
        return false;
    const int32_t folderId = Files()->FieldFolderId()->AsInteger();
    const int32_t letterId = Files()->FieldLetterId()->AsInteger();
    const int32_t ownHidden = Files()->FieldHiddenId()->AsInteger();
    Activate(m_FoldersTable, "");
    if (m_FoldersTable->FindKey({folderId})) {
        m_FoldersTable->Edit();
        m_FoldersTable->FieldLocationType()->SetAsInteger(
            Files()->FieldLocation()->AsInteger() == DeviceLocation ? LocationTypeDevice : LocationTypePc);
        m_FoldersTable->Post();
    }
    if (!linked)
        return false;
    // The row takes the copy's hidden state; the counters follow the change
    // of state, so a row that was hidden already is not counted twice and a
    // hidden row that takes a visible copy is counted out.
    if (ownHidden > 0 && ownHidden != candidateHidden)
        ReleaseHiddenNameRef(ownHidden, "", TKeepSameName::No);
    if (candidateHidden > 0 && candidateHidden != ownHidden) {
        Activate(m_HiddenTable, "");
        if (m_HiddenTable->FindKey({candidateHidden})) {
            m_HiddenTable->Edit();
            m_HiddenTable->FieldRefCount()->SetAsInteger(m_HiddenTable->FieldRefCount()->AsInteger() + 1);
            m_HiddenTable->Post();
        }
    }
    CountHidden(folderId, letterId, (candidateHidden >= 0 ? 1 : 0) - (ownHidden >= 0 ? 1 : 0));
    FindFileRow(fileId);
    m_FileTable->Edit();
    Files()->FieldLGReferenceID()->SetAsInteger(candidate);
    Files()->FieldHiddenId()->SetAsInteger(candidateHidden);
    m_FileTable->Post();
    return true;
}

TSyncFilePairList TMusicPhotoDatabase::GetSyncFilePairs() {
    TSyncFilePairList pairs;
    auto* devices = m_FileLocationTable;
    Activate(devices, "LocationIndex");
    Activate(m_FileTable, "");
    if (!devices->FindKey({DeviceLocation}))
        return pairs;
    for (; !devices->Eof() && devices->FieldLocation()->AsInteger() == DeviceLocation; devices->Next()) {
        const int32_t linked = devices->FieldLGReferenceID()->AsInteger();
        if (linked != -1 && m_FileTable->FindKey({linked}))
            pairs.push_back({Files()->FieldFilePath()->AsString(), devices->FieldFilePath()->AsString()});
    }
    return pairs;
}

void TMusicPhotoDatabase::GetLinkedFilePath(const std::string& path, std::string& linked) {
    linked.clear();
    Activate(m_FilePathTable, "PathIndex");
    if (!m_FilePathTable->FindKey({path}))
        return;
    const int32_t other = m_FilePathTable->FieldLGReferenceID()->AsInteger();
    if (other != -1 && FindFileRow(other))
        linked = Files()->FieldFilePath()->AsString();
}

std::unique_ptr<TMusicStringList> TMusicPhotoDatabase::GetChecksumList() {
    auto list = std::make_unique<TMusicStringList>();
    auto* cursor = Checksums();
    Activate(cursor, "ChecksumIndex");
    // One statement reads the two fields: a cursor walk would copy every
    // column of every row.
    const std::vector<std::string> fields = {cursor->FieldChecksum()->FieldName(),
                                             cursor->FieldFilePath()->FieldName()};
    cursor->ForEachRow(fields, {}, [&](const std::vector<Platform::TDbValue>& row) {
        list->AddObject(Platform::DbValueToBytes(row[0]),
                        new TMusicStringItem(Platform::DbValueToString(row[1])));
    });
    return list;
}

void TMusicPhotoDatabase::AppendChecksumListBytes(std::vector<uint8_t>& out) {
    auto* cursor = Checksums();
    Activate(cursor, "ChecksumIndex");
    const std::vector<std::string> fields = {cursor->FieldChecksum()->FieldName(),
                                             cursor->FieldFilePath()->FieldName()};
    // A large collection is published often: the entries go out as the rows
    // come, with no list of them made first, into room taken once: growing
    // the buffer step by step copied and faulted in the bytes again at each
    // step. Room for long paths costs address space only; a list past the cap
    // grows as it must.
    constexpr size_t EntryRoom = 1 + 4 + ChecksumSize + 4 + 160;
    constexpr size_t RoomCap = size_t{64} << 20;
    const size_t rows = static_cast<size_t>(std::max(0, cursor->RecordCount()));
    out.reserve(out.size() + 4 + std::min(rows * EntryRoom, RoomCap));
    TMusicStringListWriter writer(out);
    std::string checksum, path;
    cursor->ForEachRow(fields, {}, [&](const std::vector<Platform::TDbValue>& row) {
        writer.AddItem(TextOf(row[0], Platform::DbValueToBytes, checksum),
                       TextOf(row[1], Platform::DbValueToString, path));
    });
    writer.Finish();
}

void TMusicPhotoDatabase::SplitDeviceEntries() {
    std::vector<int32_t> lists;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        lists.push_back(m_MastersTable->FieldId()->AsInteger());
    Activate(m_DetailsTable, "");
    const int total = std::max(1, m_DetailsTable->RecordCount());
    int seen = 0, lastPercent = -1;
    TFavoriteBatch batch(*this);
    for (int32_t listId : lists) {
        TDbIdList repaired;
        ListEntries(TDbId(FavoriteViewId, listId, -1), repaired);
        Activate(m_MastersTable, "");
        if (!m_MastersTable->FindKey({listId}) ||
            m_MastersTable->FieldLocation()->AsInteger() == DeviceLocation)
            continue;
        const std::string name = m_MastersTable->FieldName()->AsString();
        std::vector<int32_t> moving;
        auto* details = m_DetailsMasterTable;
        Activate(details, "MasterIndex");
        if (details->FindKey({listId}))
            for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next()) {
                if (ProgressWindow != 0) {
                    const int percent =
                        static_cast<int>(std::lround(static_cast<double>(++seen) * 100 / total / 4));
                    if (percent > lastPercent && percent < 30 && percent + 65 < 90)
                        Platform::PostMessage(ProgressWindow, ColorListProgressMessage, 0, percent + 65);
                    lastPercent = percent;
                }
                if (FindFileRow(details->FieldFileId()->AsInteger()) &&
                    Files()->FieldLGReferenceID()->AsInteger() == -1 &&
                    Files()->FieldLocation()->AsInteger() == DeviceLocation)
                    moving.push_back(details->FieldId()->AsInteger());
            }
        if (moving.empty())
            continue;
        int32_t newId = -1;
        {
            auto masters = LeaseMasters();
            const int index = masters->Add(name, masters->IndexOfId(listId) + 1);
            masters->Store();
            newId = masters->GetItem(index).Id;
        }
        SetFavoriteLocation(TDbId(FavoriteViewId, newId, -1), DeviceLocation);
        SetFavoriteLocationType(TDbId(FavoriteViewId, newId, -1), LocationTypeDevice);
        Activate(m_DetailsTable, "");
        for (int32_t detailId : moving)
            if (m_DetailsTable->FindKey({detailId})) {
                m_DetailsTable->Edit();
                m_DetailsTable->FieldMasterId()->SetAsInteger(newId);
                m_DetailsTable->Post();
            }
        {
            auto old = LeaseDetails(listId);
            old->Modified = true;
            old->Store();
        }
        Activate(m_MastersTable, "");
        if (m_MastersTable->FindKey({newId})) {
            m_MastersTable->Edit();
            m_MastersTable->FieldRefCount()->SetAsInteger(static_cast<int64_t>(moving.size()));
            m_MastersTable->Post();
        }
        // The old list's file was written by its store; the new list's
        // entries moved outside an editor.
        QueueFavoriteFiles({newId});
    }
    batch.Commit();
}
