#pragma once
// Unit PhotoInfoView: the photo browser's info panel. It shows the photo
// itself in a square frame (the full-screen view's node, moved in), the title
// as the caption, and five rows: title, date, time, size and path. On the PC
// the title, date (with the drop-down calendar) and time are edited in place,
// written into the photo's own tags and handed on through OnSave.
//
// Rows: 0 title (the title tag 270, else the record's title), 1 date
// ("ddddd"), 2 time ("tt"), 3 "%d x %d pixels (%d bit)" or "-", 4 the path.
// The date is the first readable of tags 36867, 306 and 8191; when none is,
// editing is off and the rows keep the record's date.
//
// Writing: an edit is written only through the photo library's copy-and-
// rename save (SavePhotoTags), synchronously: a failure leaves the photo
// byte-identical, the row keeps what it showed and nothing reaches OnSave.
// After a write the view's tagger is opened again, so it reads the new tags.
// The record handed on carries the current time as a UTC file time.
//
// Layout (template width W): margins of 5 % of W below 240 and from 551,
// else 5 (240-362), 10 (363-405), 32 (406-480), 68 (481-550). A body too
// low for every row hides the path row, then the picture; spare height goes
// half above the rows.
//
// Ownership: the view owns its template and assets; the template its body;
// the body its rows and frame. The photo view's node is parented, never
// owned: the panel gives it up when it goes. Thread: main thread.
//
// Continued in PhotoInfoView_Tags.cpp (tags, saving) and
// PhotoInfoView_Items.cpp (the date and time rows).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/DbId.h"
#include "MediaLibrary/MusicFileItem.h"
#include "Photo/KivPhotoInfo/KivMusicInfo.h"
#include "Photo/KivPhotoInfo/PhotoInfoViewHost.h"
#include "Photo/KivPhotoInfo/TimeEdit.h"
#include "Platform/Classes/Component.h"
#include "Platform/Text/DateTime.h"

class TPlayerClass;
class TKivFonts;
class TPhotoInfoBody;

// The rows by kind.
enum class TPhotoInfoRow : uint8_t { Title = 0, Date = 1, Time = 2, Size = 3, Path = 4 };

// The photo record's fields as the panel reads them: Texts[0] title,
// Texts[1] the date key, Numbers[0..2] width, height, bits per pixel.
TDateTime PhotoRecordTime(const TMusicFileItem& record, bool& valid);

// The current time as a UTC file time (100 ns since 1601).
int64_t CurrentUtcFileTime();

// The panel's images and fonts: InfoIcons (the rows' icons and the
// framework's artwork), InfoTextFonts, InfoCaptionFont, InfoHeaderTextFonts.
class TKivPhotoInfoAssetsForm : public TComponent {
public:
    explicit TKivPhotoInfoAssetsForm(TComponent* owner);
    TKivBitmaps* InfoIcons() const { return m_InfoIcons; }
    // 16 = text, 18 = caption, 19 = header text (owned by the module).
    TKivFonts* Fonts() const { return m_Fonts; }

private:
    TKivBitmaps* m_InfoIcons;
    TKivFonts* m_Fonts;
};

// A date or time row: keeps the photo's date as well as its text.
class TPhotoInfoDateTimeItem : public TKivMusicInfoEditItem {
public:
    using TKivMusicInfoEditItem::TKivMusicInfoEditItem;
    virtual void SetDateTime(TDateTime value) { m_DateTime = value; }
    TDateTime DateTime() const { return m_DateTime; }

private:
    TDateTime m_DateTime = 0;
};

// The date row: its editor is the drop-down calendar, which has no text, so
// Enter (or START) saves the chosen date whenever the row shows a value.
class TPhotoInfoDateItem : public TPhotoInfoDateTimeItem {
public:
    TPhotoInfoDateItem(TKivObjects* objects, TPhotoInfoBody* body);
    ~TPhotoInfoDateItem() override;
    void BeforeDestruction() override;

    // Also moves an open calendar.
    void SetDateTime(TDateTime value) override;
    void OpenEdit() override;
    // Only with a host window; never a second calendar.
    void CreateEditor() override;
    void FreeEditor() override;
    void EditKeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;

    TKivCalendarEx* Calendar() const { return m_Calendar; }

private:
    void CalendarChange(TObject* sender);
    void CalendarExit(TObject* sender, TKivBitmap* node);
    void HookMouseDown(TObject* sender, TKivBitmap* node, TMouseButton button, TShiftState shift, int32_t x,
                       int32_t y, bool& handled);
    void PostClose();

    TPhotoInfoBody* m_PhotoBody;           // not owned: the row lives in it
    TKivCalendarEx* m_Calendar = nullptr;  // owned while open
    TKivMouseHook* m_Hook = nullptr;       // owned while open
};

class TPhotoInfoTimeItem : public TPhotoInfoDateTimeItem {
public:
    using TPhotoInfoDateTimeItem::TPhotoInfoDateTimeItem;
};

using TPhotoInfoBodySaveEvent = TMethod<bool(TObject* sender, const TMusicFileItem& info)>;

class TPhotoInfoBody : public TKivMusicInfoBodyEditClass {
public:
    static constexpr int32_t RowCount = 5;

    explicit TPhotoInfoBody(TKivObjects* objects = nullptr);
    ~TPhotoInfoBody() override;
    void BeforeDestruction() override;
    static TKivMusicInfoBodyClass* Make(TKivObjects* objects) { return new TPhotoInfoBody(objects); }

    // Puts the view's node into the picture frame (given up again when the body goes).
    void SetPhotoView(IPhotoInfoPhotoView* view);
    IPhotoInfoPhotoView* PhotoView() const { return m_PhotoView; }
    void SetInfo(const TMusicFileItem& record);
    const TMusicFileItem& Info() const { return m_Info; }
    // Title, date and time from the photo's tags; edit mode off on a failure.
    void RefreshTags();

    std::string GetKindCaption(uint8_t kind) override;
    TKivBitmap* GetKindIcon(uint8_t kind) override;
    void ValueChanged(TKivMusicInfoItem* item, const std::string& newText, std::string& result) override;
    // Tab: title to time, time to date, date to title.
    void DoItemTab(TObject* sender) override;

    TKivMusicInfoEditItem* Row(TPhotoInfoRow row) const;
    TPhotoInfoDateItem* DateRow() const;
    TPhotoInfoTimeItem* TimeRow() const;
    TKivBitmap* PictureFrame() const { return m_PictureFrame; }

    TPhotoInfoBodySaveEvent OnSave;

private:
    void RowTab(TObject* sender, TKivTabDirection direction);
    void ShowDate(TDateTime date);
    // Writes the edit of row into the photo; false when nothing was written.
    bool WriteEdit(TPhotoInfoRow row, const std::string& newText, std::string& result);
    void ReleasePhotoView();

    TMusicFileItem m_Info;
    TKivBitmap* m_PictureFrame = nullptr;        // owned
    IPhotoInfoPhotoView* m_PhotoView = nullptr;  // not owned
};

using TPhotoInfoSaveInfoEvent = TMethod<bool(TObject* sender, const TMusicFileItem& record)>;

class TPhotoInfo : public TKivMusicInfoEditTemplate {
public:
    explicit TPhotoInfo(TKivObjects* objects = nullptr);
    TKivMusicInfoBodyFactory GetBodyClass() const override { return &TPhotoInfoBody::Make; }
    TPhotoInfoBody* PhotoBody() const;
    // The margin for a template width.
    static int32_t MarginFor(int32_t width);
    // The margins, frame, body height and the rows that fit (see the unit).
    void Relayout();

    void DoBoundsChanged(bool moved, bool resized) override;

    TPhotoInfoSaveInfoEvent OnSaveInfo;

private:
    bool BodySave(TObject* sender, const TMusicFileItem& info);
};

// (Sender, the database's records of the file, the new record, which the
// handler takes over, and the shown item).
using TPhotoInfoSaveEvent = TMethod<bool(TObject* sender, const TMusicFileRecords& records,
                                         std::vector<TMusicFileItem*>& items, const TDbId& dbId)>;

class TPhotoInfoView : public TPresentKivBitmap {
public:
    TPhotoInfoView(TKivObjects* objects, IPhotoInfoPhotoView* photoView);
    ~TPhotoInfoView() override;
    void BeforeDestruction() override;

    // Shows a photo: player is the form's collection model (nothing happens
    // without one); a dbId that is no file shows an empty record.
    void SetInfo(TPlayerClass* player, const TMusicFileItem& record, const TDbId& dbId);
    void SetDarkness(uint8_t value);
    void CloseAllEdits();
    void RefreshTags();
    // The template's save: the record with its file id resolved, stamped now.
    bool SaveInfo(TObject* sender, const TMusicFileItem& record);

    virtual void EditOpened(TObject*) {}
    virtual void EditClosed(TObject*) {}

    TPhotoInfo* Template() const { return m_Template; }
    TKivPhotoInfoAssetsForm* Assets() const { return m_Assets; }
    TPlayerClass* Player() const { return m_Player; }
    const TDbId& ShownDbId() const { return m_ShownDbId; }
    uint8_t Darkness() const { return m_Darkness; }

    void ChangePresent(bool value) override;

    TPhotoInfoSaveEvent OnSave;
    TKivNotifyEvent OnHide;

private:
    void TemplateHide(TObject* sender);
    void TemplateEditOpened(TObject* sender) { EditOpened(sender); }
    void TemplateEditClosed(TObject* sender) { EditClosed(sender); }
    void FreeParts();

    TPhotoInfo* m_Template = nullptr;             // owned
    TKivPhotoInfoAssetsForm* m_Assets = nullptr;  // owned
    TPlayerClass* m_Player = nullptr;             // not owned
    TDbId m_ShownDbId;
    TDbId m_SaveDbId;
    uint8_t m_Darkness = 0;
};
