// The photo info panel's date row: its editor is the drop-down calendar.

#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

constexpr int32_t CalendarTopOffset = 15;
constexpr int32_t CalendarHeight = 146;

}  // namespace

TPhotoInfoDateItem::TPhotoInfoDateItem(TKivObjects* objects, TPhotoInfoBody* body)
    : TPhotoInfoDateTimeItem(objects, body), m_PhotoBody(body) {
    // The row is made by its body and lives in it.
    if (!body)
        throw EKivFailed(this, "a date row needs its body", "Create");
}

TPhotoInfoDateItem::~TPhotoInfoDateItem() {
    FreeEditor();
}

void TPhotoInfoDateItem::BeforeDestruction() {
    FreeEditor();
    TPhotoInfoDateTimeItem::BeforeDestruction();
}

void TPhotoInfoDateItem::SetDateTime(TDateTime value) {
    TPhotoInfoDateTimeItem::SetDateTime(value);
    if (m_Calendar)
        m_Calendar->SetDate(value);
}

void TPhotoInfoDateItem::OpenEdit() {
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (!body || !body->CanEdit() || body->IsEditing())
        return;
    CreateEditor();
    if (!m_Calendar)
        return;
    body->SetCurrentEditItem(this);
    if (auto* image = dynamic_cast<TKivImage*>(GetControl())) {
        m_Hook = new TKivMouseHook(nullptr);
        m_Hook->OnMouseDown = TKivHookMouseButtonEvent::Bind(this, &TPhotoInfoDateItem::HookMouseDown);
        m_Hook->SetImage(image);
    }
}

void TPhotoInfoDateItem::CreateEditor() {
    TKivBitmapHost* host = GetControl();
    TKivMusicInfoBodyEditClass* body = EditBody();
    // One calendar at a time, and only in a window.
    if (!host || !body || m_Calendar || TKivCalendarEx::OpenCalendar())
        return;
    body->DoEditOpened();
    m_Calendar = new TKivCalendarEx();
    m_Calendar->SetDate(DateTime());
    m_Calendar->OnKeyDown = TKivKeyEvent::Bind(this, &TPhotoInfoDateItem::EditKeyDown);
    m_Calendar->OnExit = TKivNodeEvent::Bind(this, &TPhotoInfoDateItem::CalendarExit);
    m_Calendar->OnChange = TKivNotifyEvent::Bind(this, &TPhotoInfoDateItem::CalendarChange);
    TKivBitmap* root = GetRoot();
    int32_t x = 0, y = 0;
    if (root != this)
        GetOffsetTo(x, y, root);
    const int32_t left = ValueLabel()->Left();
    m_Calendar->SetBounds(x + left, y + CalendarTopOffset, Width() - left, CalendarHeight);
    m_Calendar->SetParent(root);
    m_Calendar->SetVisible(true);
    m_Calendar->SetFocus();
}

void TPhotoInfoDateItem::FreeEditor() {
    FreeAndNil(m_Hook);
    if (!m_Calendar)
        return;
    TKivCalendarEx* calendar = m_Calendar;
    m_Calendar = nullptr;
    calendar->OnKeyDown = {};
    calendar->OnExit = {};
    calendar->OnChange = {};
    if (calendar->IsFocused() && calendar->GetControl())
        calendar->GetControl()->SetFocusedNode(nullptr);
    calendar->SetParent(nullptr);
    TObject::Free(calendar);
}

void TPhotoInfoDateItem::CalendarChange(TObject*) {
    if (m_Calendar)
        TPhotoInfoDateTimeItem::SetDateTime(m_Calendar->GetDate());
}

void TPhotoInfoDateItem::PostClose() {
    if (TKivBitmapHost* host = GetControl())
        host->PostCallback(this, TKivCallbackMethod::Bind(this, &TPhotoInfoDateItem::CloseEdit));
    else
        CloseEdit();
}

void TPhotoInfoDateItem::CalendarExit(TObject*, TKivBitmap*) {
    PostClose();
}

void TPhotoInfoDateItem::HookMouseDown(TObject*, TKivBitmap*, TMouseButton, TShiftState, int32_t x, int32_t y,
                                       bool&) {
    // A press inside the calendar is the calendar's.
    if (m_Calendar) {
        const TPoint origin = m_Calendar->PointToControl(TPoint{0, 0});
        if (x >= origin.X && y >= origin.Y && x < origin.X + m_Calendar->Width() &&
            y < origin.Y + m_Calendar->Height())
            return;
    }
    PostClose();
}

void TPhotoInfoDateItem::EditKeyDown(TObject*, uint16_t& key, TShiftState) {
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (!body || !body->IsEditing() || !m_Calendar)
        return;
    switch (key) {
        case W::VK_ESCAPE:
            PostClose();
            key = 0;
            return;
        case W::VK_RETURN:
        case W::VK_TAB: {
            PostClose();
            // The calendar has no text: any shown value differs from it, and
            // the chosen date is what is saved.
            if (!GetValue().empty()) {
                std::string result;
                body->ValueChanged(this, std::string(), result);
                SetValue(result);
            }
            if (key == W::VK_TAB) {
                if (TKivBitmapHost* host = GetControl())
                    host->PostCallback(this, TKivCallbackMethod::Bind(this, &TPhotoInfoDateItem::DoTab));
                else
                    DoTab();
            }
            key = 0;
            return;
        }
        default:
            return;
    }
}
