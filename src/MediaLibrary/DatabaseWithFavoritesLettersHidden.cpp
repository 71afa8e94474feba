#include "MediaLibrary/DatabaseWithFavoritesLettersHidden.h"

#include <cstdio>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The product whose PC files are linked with their copies on the music centre.
constexpr uint8_t DeviceProductType = 2;

}  // namespace

std::string TDatabaseWithFavoritesLettersHidden::HiddenGroupName(TDateTime when) {
    int year = 0, month = 0, day = 0;
    DecodeDate(when, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
    return text;
}

TDatabaseWithFavoritesLettersHidden::TDatabaseWithFavoritesLettersHidden(TComponent* owner)
    : TDatabaseWithFavorites(owner) {}

void TDatabaseWithFavoritesLettersHidden::FreeTables() {
    TDatabaseWithFavorites::FreeTables();
    m_LettersTable = m_LettersNameTable = nullptr;
    m_HiddenTable = m_HiddenNameTable = nullptr;
    m_LetterRows.Clear();
}

void TDatabaseWithFavoritesLettersHidden::CreateTableFiles() {
    TDatabaseWithFavorites::CreateTableFiles();
    m_HiddenTable->CreateTableFile();
    m_LettersTable->CreateTableFile();
}

// ------------------------------------------------------------ reference rows

int32_t TDatabaseWithFavoritesLettersHidden::AddLetterRef(const std::string& letter) {
    Activate(m_LettersNameTable, "LetterNameIndex");
    const int32_t known = m_LetterRows.AddRef(m_LettersNameTable, m_LettersNameTable->FieldName(), letter);
    if (known != -1)
        return known;
    if (m_LettersNameTable->FindKey({letter})) {
        m_LettersNameTable->Edit();
        m_LettersNameTable->FieldRefCount()->SetAsInteger(m_LettersNameTable->FieldRefCount()->AsInteger() +
                                                          1);
    } else {
        m_LettersNameTable->Insert();
        m_LettersNameTable->FieldRefCount()->SetAsInteger(1);
        m_LettersNameTable->FieldName()->SetAsString(letter);
        m_LettersNameTable->FieldHiddenCount()->SetAsInteger(0);
    }
    m_LettersNameTable->Post();
    const int32_t id = m_LettersNameTable->FieldId()->AsInteger();
    m_LetterRows.Remember(letter, id, m_LettersNameTable->FieldName()->AsString());
    return id;
}

bool TDatabaseWithFavoritesLettersHidden::ReleaseLetterRef(int32_t letterId, const std::string& name,
                                                           TKeepSameName keep, TWasHidden wasHidden) {
    Activate(m_LettersTable, "");
    if (!m_LettersTable->FindKey({letterId}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(m_LettersTable->FieldName()->AsString(), name) == 0)
        return false;
    const int32_t refCount = m_LettersTable->FieldRefCount()->AsInteger();
    if (refCount <= 1) {
        m_LettersTable->Delete();
        return true;
    }
    m_LettersTable->Edit();
    m_LettersTable->FieldRefCount()->SetAsInteger(refCount - 1);
    if (wasHidden == TWasHidden::Yes)
        m_LettersTable->FieldHiddenCount()->SetAsInteger(m_LettersTable->FieldHiddenCount()->AsInteger() - 1);
    m_LettersTable->Post();
    return true;
}

int32_t TDatabaseWithFavoritesLettersHidden::AddHiddenNameRef(const std::string& name) {
    Activate(m_HiddenNameTable, "HiddenNameIndex");
    if (m_HiddenNameTable->FindKey({name})) {
        m_HiddenNameTable->Edit();
        m_HiddenNameTable->FieldRefCount()->SetAsInteger(m_HiddenNameTable->FieldRefCount()->AsInteger() + 1);
    } else {
        m_HiddenNameTable->Insert();
        m_HiddenNameTable->FieldRefCount()->SetAsInteger(1);
        m_HiddenNameTable->FieldName()->SetAsString(name);
    }
    m_HiddenNameTable->Post();
    return m_HiddenNameTable->FieldId()->AsInteger();
}

bool TDatabaseWithFavoritesLettersHidden::ReleaseHiddenNameRef(int32_t hiddenId, const std::string& name,
                                                               TKeepSameName keep) {
    Activate(m_HiddenTable, "");
    if (!m_HiddenTable->FindKey({hiddenId}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(m_HiddenTable->FieldName()->AsString(), name) == 0)
        return false;
    const int32_t refCount = m_HiddenTable->FieldRefCount()->AsInteger();
    if (refCount <= 1) {
        m_HiddenTable->Delete();
        return true;
    }
    m_HiddenTable->Edit();
    m_HiddenTable->FieldRefCount()->SetAsInteger(refCount - 1);
    m_HiddenTable->Post();
    return true;
}

void TDatabaseWithFavoritesLettersHidden::ChangeHiddenCount(TMediaSubTable* table, int32_t id,
                                                            THideChange change) {
    Activate(table, "");
    if (!table->FindKey({id}))
        return;
    table->Edit();
    const int32_t step = change == THideChange::Hide ? 1 : -1;
    table->FieldHiddenCount()->SetAsInteger(table->FieldHiddenCount()->AsInteger() + step);
    table->Post();
}

// ------------------------------------------------------------------- hiding

void TDatabaseWithFavoritesLettersHidden::HideFileRow(TFilesTableClass* table, THideChange change,
                                                      THiddenDate date) {
    const int32_t fileId = table->FieldId()->AsInteger();
    ChangeHiddenCount(m_LettersTable, table->FieldLetterId()->AsInteger(), change);
    // The counter step may have moved a cursor shared with the file table.
    table->FindKey({fileId});
    if (date == THiddenDate::Without) {
        table->Edit();
        table->FieldHiddenId()->SetAsInteger(change == THideChange::Hide ? 0 : -1);
        table->Post();
        return;
    }
    const bool linkedCopies = ProductType() == DeviceProductType;
    if (change == THideChange::Hide) {
        const TDateTime now = HideTime();
        const std::string group = HiddenGroupName(now);
        Activate(m_HiddenNameTable, "HiddenNameIndex");
        if (m_HiddenNameTable->FindKey({group})) {
            m_HiddenNameTable->Edit();
            m_HiddenNameTable->FieldRefCount()->SetAsInteger(m_HiddenNameTable->FieldRefCount()->AsInteger() +
                                                             1);
        } else {
            m_HiddenNameTable->Insert();
            m_HiddenNameTable->FieldName()->SetAsString(group);
            m_HiddenNameTable->FieldRefCount()->SetAsInteger(1);
            m_HiddenNameTable->FieldDate()->SetAsDateTime(now);
        }
        m_HiddenNameTable->Post();
        const int32_t groupId = m_HiddenNameTable->FieldId()->AsInteger();
        table->FindKey({fileId});
        table->Edit();
        table->FieldHiddenId()->SetAsInteger(groupId);
        table->Post();
        if (linkedCopies)
            HideLinkedCopy(fileId);
        table->FindKey({fileId});
        return;
    }
    const int32_t groupId = table->FieldHiddenId()->AsInteger();
    Activate(m_HiddenTable, "");
    if (groupId > 0 && m_HiddenTable->FindKey({groupId})) {
        const int32_t refCount = m_HiddenTable->FieldRefCount()->AsInteger();
        if (refCount <= 1) {
            m_HiddenTable->Delete();
        } else {
            m_HiddenTable->Edit();
            m_HiddenTable->FieldRefCount()->SetAsInteger(refCount - 1);
            m_HiddenTable->Post();
        }
    }
    if (linkedCopies)
        UnhideLinkedCopy(fileId);
    table->FindKey({fileId});
    table->Edit();
    table->FieldHiddenId()->SetAsInteger(-1);
    table->Post();
}

void TDatabaseWithFavoritesLettersHidden::UnhideFileRow(TFilesTableClass*) {}
void TDatabaseWithFavoritesLettersHidden::UnhideLinkedCopy(int32_t) {}
void TDatabaseWithFavoritesLettersHidden::HideLinkedCopy(int32_t) {}

void TDatabaseWithFavoritesLettersHidden::SetFileHidden(TFilesTableClass* table, THideChange change,
                                                        THiddenDate date) {
    const bool hidden = table->IsHidden();
    if (change == THideChange::Hide) {
        if (hidden)
            UnhideFileRow(table);
        else
            HideFileRow(table, THideChange::Hide, date);
    } else if (hidden) {
        HideFileRow(table, THideChange::Unhide, date);
    }
}

bool TDatabaseWithFavoritesLettersHidden::FindFileRow(int32_t fileId) {
    Activate(m_FileTable, "");
    return m_FileTable->FindKey({fileId});
}

void TDatabaseWithFavoritesLettersHidden::HideEntries(TDbIdList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].ViewId == FavoriteViewId)
            continue;
        if (FindFileRow(list[i].FileId) && !m_FileTable->IsHidden())
            SetFileHidden(m_FileTable, THideChange::Hide, THiddenDate::With);
    }
}

void TDatabaseWithFavoritesLettersHidden::UnhideEntries(TDbIdList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        int32_t fileId = list[i].FileId;
        if (list[i].ViewId == FavoriteViewId) {
            TDbIdList files;
            if (!GetFileEntry(list[i], files) || files.Count() != 1)
                continue;
            fileId = files[0].FileId;
        }
        if (FindFileRow(fileId) && m_FileTable->IsHidden())
            SetFileHidden(m_FileTable, THideChange::Unhide, THiddenDate::With);
    }
}

bool TDatabaseWithFavoritesLettersHidden::IsEntryHidden(const TDbId& dbId) {
    if (!dbId.IsFile())
        return false;
    int32_t fileId = dbId.FileId;
    if (dbId.ViewId == FavoriteViewId) {
        TDbIdList files;
        if (!GetFileEntry(dbId, files) || files.Count() != 1)
            return false;
        fileId = files[0].FileId;
    }
    return FindFileRow(fileId) && m_FileTable->IsHidden();
}

// -------------------------------------------------------------- favourites

void TDatabaseWithFavoritesLettersHidden::RemoveFilesFromFavorite(const TDbIdList& files, int32_t masterId) {
    if (files.Count() == 0 || masterId < 1)
        return;
    bool removed = false;
    {
        TFavoriteBatch batch(*this);
        auto* details = m_DetailsMasterFileItemTypeTable;
        Activate(details, "MasterFileItemTypeIndex");
        Activate(m_MastersTable, "");
        for (int i = 0; i < files.Count(); ++i) {
            const int32_t fileId = files[i].FileId;
            int deleted = 0;
            if (details->FindKey({masterId, fileId})) {
                while (!details->Eof() && details->FieldFileId()->AsInteger() == fileId &&
                       details->FieldMasterId()->AsInteger() == masterId) {
                    // Deleting the last row sets Eof, which ends the walk.
                    details->Delete();
                    ++deleted;
                }
            }
            if (deleted > 0 && m_MastersTable->FindKey({masterId})) {
                m_MastersTable->Edit();
                m_MastersTable->FieldRefCount()->SetAsInteger(m_MastersTable->FieldRefCount()->AsInteger() -
                                                              deleted);
                m_MastersTable->Post();
            }
            removed = removed || deleted > 0;
        }
        // The entry file mirrors the list, or the next restore brings the
        // removed entries back.
        if (removed)
            QueueFavoriteFiles({masterId});
        batch.Commit();
    }
    if (removed && OnFavoritesChanged)
        OnFavoritesChanged(this);
}
