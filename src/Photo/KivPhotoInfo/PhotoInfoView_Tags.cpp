// The photo info panel's tags: reading title and date from the shown photo,
// writing an edit into it, and handing the saved record on.

#include <cctype>
#include <memory>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/PlayerClass.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageTagger.h"

namespace Img = Platform::Imaging;

namespace {

constexpr int32_t TitleTag = 270;
constexpr int32_t DateOriginalTag = 36867;
constexpr int32_t DateTag = 306;
constexpr int32_t FileDateTag = 8191;

// The photo's date: DateTimeOriginal, else DateTime, else the tagger's file date.
bool ReadPhotoDate(Img::IKivPhototagger2& tagger, TDateTime& date) {
    int64_t fileTime = 0;
    for (int32_t tag : {DateOriginalTag, DateTag, FileDateTag})
        if (tagger.GetDateTag(tag, fileTime) == Img::PhotoOk) {
            date = FileTimeToDateTimeValue(fileTime);
            return true;
        }
    return false;
}

// "h:n" or "h:n:s" in digits; false for anything else or a time that is none
// (an hour of 25).
bool TryParseTime(const std::string& text, TDateTime& time) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    const std::string trimmed = KivAnsiTrim(text);
    while (count < 3) {
        size_t digits = 0;
        int value = 0;
        while (i < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[i])) && digits < 4) {
            value = value * 10 + (trimmed[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0)
            return false;
        parts[count++] = value;
        if (i == trimmed.size())
            break;
        if (trimmed[i] != DefaultFormatSettings().TimeSeparator)
            return false;
        ++i;
    }
    if (i != trimmed.size() || count < 2)
        return false;
    return TryEncodeTime(parts[0], parts[1], parts[2], 0, time);
}

// Writes the tags edit sets into the photo at path through the photo
// library's copy-and-rename save; false (error set) when the photo is left
// as it was.
template <class TEdit>
bool WritePhotoTags(const std::string& path, TEdit edit, std::string& error) {
    Img::TImageFile file;
    if (!file.Open(path, error))
        return false;
    Img::TImageTagger tagger;
    if (!tagger.Open(file)) {
        error = tagger.LastError();
        return false;
    }
    if (!edit(tagger)) {
        error = "the tag cannot be set";
        return false;
    }
    // Nothing differs from what the photo holds: nothing to write.
    if (tagger.Edits().empty())
        return true;
    const std::vector<Img::TTagEdit> edits = tagger.Edits();
    const std::string nativePath = file.NativePath();
    tagger.Close();
    file.Close();
    return Img::SavePhotoTags(nativePath, edits, error);
}

}  // namespace

void TPhotoInfoBody::RefreshTags() {
    std::shared_ptr<Img::IKivPhototagger2> tagger = m_PhotoView ? m_PhotoView->InfoPhotoTagger() : nullptr;
    if (!tagger)
        return;
    std::string title;
    if (tagger->GetStringTag(TitleTag, title) == Img::PhotoOk)
        title = KivAnsiTrim(title);
    else
        title.clear();
    if (title.empty())
        title = m_Info.Texts[0];
    Items(int32_t(TPhotoInfoRow::Title))->SetValue(title);
    TDateTime date = 0;
    if (!ReadPhotoDate(*tagger, date)) {
        SetEditMode(false);
        return;
    }
    ShowDate(date);
    CaptionLabel()->SetCaption(Items(int32_t(TPhotoInfoRow::Title))->GetValue());
    SetEditMode(true);
}

bool TPhotoInfoBody::WriteEdit(TPhotoInfoRow row, const std::string& newText, std::string& result) {
    std::shared_ptr<Img::IKivPhototagger2> tagger = m_PhotoView ? m_PhotoView->InfoPhotoTagger() : nullptr;
    if (!tagger)
        throw EKivFailed("IKivPhotoTagger = nil");
    std::string error;
    TMusicFileItem info = m_Info;
    if (row == TPhotoInfoRow::Title) {
        const bool written = WritePhotoTags(
            m_Info.Path, [&](Img::TImageTagger& writer) { return writer.SetTextTag(TitleTag, newText); },
            error);
        if (!written)
            return false;
        info.Texts[0] = newText;
        result = newText;
    } else {
        TDateTime date = 0;
        if (!ReadPhotoDate(*tagger, date))
            throw EKivFailed("the photo's date cannot be read");
        if (row == TPhotoInfoRow::Date) {
            date = DateOf(DateRow()->DateTime()) + TimeOf(date);
            result = FormatDateTime("ddddd", date);
        } else {
            TDateTime time = 0;
            if (TryParseTime(newText, time))
                date = DateOf(date) + time;
            result = FormatDateTime("tt", date);
        }
        const int64_t fileTime = DateTimeToFileTimeValue(date);
        const bool written = WritePhotoTags(
            m_Info.Path,
            [&](Img::TImageTagger& writer) {
                if (!writer.SetDateTag(FileDateTag, fileTime))
                    return false;
                // A photo without DateTimeOriginal keeps its date in DateTime.
                if (!writer.SetDateTag(DateOriginalTag, fileTime))
                    writer.SetDateTag(DateTag, fileTime);
                return true;
            },
            error);
        if (!written)
            return false;
        info.Texts[1] = DateTimeToKeyString(date);
        ShowDate(date);
    }
    m_Info = info;
    // The view's tagger read the photo before the write.
    tagger->Open(m_Info.Path);
    if (row == TPhotoInfoRow::Title)
        CaptionLabel()->SetCaption(newText);
    return true;
}

void TPhotoInfoBody::ValueChanged(TKivMusicInfoItem* item, const std::string& newText, std::string& result) {
    const std::string shown = item ? item->GetValue() : std::string();
    result = shown;
    if (!item || item->Kind() > uint8_t(TPhotoInfoRow::Time))
        return;
    try {
        std::string written;
        if (!WriteEdit(TPhotoInfoRow(item->Kind()), newText, written)) {
            DWriteLn(this, "ValueChanged: the photo was not written");
            return;
        }
        if (OnSave && !OnSave(this, m_Info)) {
            result.clear();
            return;
        }
        // A save handler that refreshed the row has the last word.
        result = item->GetValue() != shown ? item->GetValue() : written;
    } catch (const std::exception& e) {
        DWriteLn(this, "ValueChanged: %s", {std::string(e.what())});
        result = item->GetValue();
    }
}

bool TPhotoInfoView::SaveInfo(TObject*, const TMusicFileItem& record) {
    m_SaveDbId = m_ShownDbId;
    if (!m_Player)
        return false;
    TMusicFileRecords records(1);
    if (!m_Player->ResolveFileId(m_SaveDbId, records[0].FileId))
        return false;
    records[0].Path = record.Path;
    records[0].LastWriteTime = record.LastWriteTime;
    records[0].CreationTime = record.CreationTime;
    records[0].Size = record.Size;
    records[0].LastAccessTime = record.LastAccessTime;
    auto copy = std::make_unique<TMusicFileItem>(record);
    copy->LastWriteTime = CurrentUtcFileTime();
    std::vector<TMusicFileItem*> items{copy.release()};
    bool saved = true;
    try {
        if (OnSave)
            saved = OnSave(this, records, items, m_SaveDbId);
    } catch (...) {
        for (TMusicFileItem* item : items) delete item;
        throw;
    }
    // The handler takes the records out of items; what it left is freed here.
    for (TMusicFileItem* item : items) delete item;
    items.clear();
    return saved;
}
