// The photo info panel: assets, view, template layout and the body's rows
// (tags and saving are in PhotoInfoView_Tags.cpp, the date row's calendar in
// PhotoInfoView_Items.cpp).

#include "Photo/KivPhotoInfo/PhotoInfoView.h"

#include <chrono>
#include <cmath>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/KivPhotoInfo/KivInfoAlign.h"
#include "Platform/Classes/Format.h"

using namespace KivInfoAlign;

namespace {

constexpr const char* InfoFace = "Verdana";

TKivFont* MakeInfoFont(TComponent* owner, int32_t height) {
    auto* font = new TKivFont(owner);
    font->GdiFont().SetName(InfoFace);
    font->GdiFont().SetHeight(height);
    font->GdiFont().SetColor(0xFFFFFF);
    font->GdiColor = 0;
    return font;
}

// Round half to even, as the layout table asks.
int32_t RoundHalfEven(double value) {
    return int32_t(std::nearbyint(value));
}

}  // namespace

TDateTime PhotoRecordTime(const TMusicFileItem& record, bool& valid) {
    const std::string& key = record.Texts[1];
    valid = key.size() >= 8;
    if (!valid)
        return 0;
    const TDateTime value = KeyStringToDateTime(key);
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    // Eight bytes that hold no date of the calendar count as unreadable.
    valid = std::isfinite(value) && year > 0;
    return valid ? value : 0;
}

int64_t CurrentUtcFileTime() {
    // A file time is UTC: the wall clock's zone must not enter it.
    const int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    constexpr int64_t UnixEpochAsFileTime = 116444736000000000;
    return UnixEpochAsFileTime + microseconds * 10;
}

// ----------------------------------------------------------------- assets

TKivPhotoInfoAssetsForm::TKivPhotoInfoAssetsForm(TComponent* owner)
    : TComponent(owner),
      m_InfoIcons(CreateAssetCollection(this, "PhotoInfoBitmaps")),
      m_Fonts(new TKivFonts(this)) {
    m_Fonts->SetFont(16, MakeInfoFont(this, -13));
    m_Fonts->SetFont(18, MakeInfoFont(this, -11));
    m_Fonts->SetFont(19, MakeInfoFont(this, -24));
}

// ------------------------------------------------------------------- body

TPhotoInfoBody::TPhotoInfoBody(TKivObjects* objects) : TKivMusicInfoBodyEditClass(objects) {
    const auto tab = TKivInfoTabEvent::Bind(this, &TPhotoInfoBody::RowTab);
    for (uint8_t kind = 0; kind < RowCount; ++kind) {
        TKivMusicInfoItem* row = nullptr;
        switch (TPhotoInfoRow(kind)) {
            case TPhotoInfoRow::Title:
                row = new TKivMusicInfoEditItem(nullptr, this);
                break;
            case TPhotoInfoRow::Date:
                row = new TPhotoInfoDateItem(nullptr, this);
                break;
            case TPhotoInfoRow::Time:
                row = new TPhotoInfoTimeItem(nullptr, this);
                break;
            default:
                row = new TKivMusicInfoItem(nullptr, this);
                break;
        }
        row->SetKind(kind);
        row->ApplyKind(kind);
        row->SetValue(std::string());
        if (auto* edit = dynamic_cast<TKivMusicInfoEditItem*>(row))
            edit->OnTab = tab;
        AddItem(row);
    }
    m_PictureFrame = new TKivBitmap();
    m_PictureFrame->SetTransparent(true);
    m_PictureFrame->SetAlign(AlignCentre, AlignStart);
    m_PictureFrame->SetParent(RowColumn());
    m_PictureFrame->PlaceBelow(Items(0));
    CaptionLabel()->SetMargins(0, CaptionLabel()->MarginTop(), 0, CaptionLabel()->MarginBottom());
    AutoSize();
}

TPhotoInfoBody::~TPhotoInfoBody() {
    ReleasePhotoView();
    FreeAndNil(m_PictureFrame);
}

void TPhotoInfoBody::BeforeDestruction() {
    TKivMusicInfoBodyEditClass::BeforeDestruction();
    ReleasePhotoView();
    FreeAndNil(m_PictureFrame);
}

void TPhotoInfoBody::ReleasePhotoView() {
    if (!m_PhotoView)
        return;
    if (TKivBitmap* node = m_PhotoView->InfoPhotoNode();
        node && m_PictureFrame && node->GetParent() == m_PictureFrame)
        node->SetParent(nullptr);
    m_PhotoView = nullptr;
}

void TPhotoInfoBody::SetPhotoView(IPhotoInfoPhotoView* view) {
    if (view == m_PhotoView)
        return;
    ReleasePhotoView();
    m_PhotoView = view;
    if (!view || !m_PictureFrame)
        return;
    if (TKivBitmap* node = view->InfoPhotoNode()) {
        node->SetAlign(AlignFill, AlignFill);
        node->SetParent(m_PictureFrame);
    }
}

TKivMusicInfoEditItem* TPhotoInfoBody::Row(TPhotoInfoRow row) const {
    return dynamic_cast<TKivMusicInfoEditItem*>(Items(int32_t(row)));
}

TPhotoInfoDateItem* TPhotoInfoBody::DateRow() const {
    return dynamic_cast<TPhotoInfoDateItem*>(Items(int32_t(TPhotoInfoRow::Date)));
}

TPhotoInfoTimeItem* TPhotoInfoBody::TimeRow() const {
    return dynamic_cast<TPhotoInfoTimeItem*>(Items(int32_t(TPhotoInfoRow::Time)));
}

std::string TPhotoInfoBody::GetKindCaption(uint8_t kind) {
    switch (TPhotoInfoRow(kind)) {
        case TPhotoInfoRow::Title:
            return GetString(TTextId::PhotoInfoTitle);
        case TPhotoInfoRow::Date:
            return GetString(TTextId::PhotoInfoDate);
        case TPhotoInfoRow::Time:
            return GetString(TTextId::PhotoInfoTime);
        case TPhotoInfoRow::Size:
            return GetString(TTextId::PhotoInfoSize);
        case TPhotoInfoRow::Path:
            return GetString(TTextId::PhotoInfoPath);
    }
    return std::string();
}

TKivBitmap* TPhotoInfoBody::GetKindIcon(uint8_t kind) {
    static constexpr const char* Icons[RowCount] = {"tit-info", "dat-info", "dur-info", "siz-info",
                                                    "fol-info"};
    if (kind >= RowCount || !Bitmaps())
        return nullptr;
    return Bitmaps()->Find(Icons[kind]);
}

void TPhotoInfoBody::ShowDate(TDateTime date) {
    Items(int32_t(TPhotoInfoRow::Time))->SetValue(FormatDateTime("tt", date));
    Items(int32_t(TPhotoInfoRow::Date))->SetValue(FormatDateTime("ddddd", date));
    DateRow()->SetDateTime(date);
    TimeRow()->SetDateTime(date);
}

void TPhotoInfoBody::SetInfo(const TMusicFileItem& record) {
    m_Info = record;
    if (record.Path.empty()) {
        for (int32_t i = 0; i < ItemCount(); ++i) Items(i)->SetValue(std::string());
        if (m_PhotoView)
            m_PhotoView->InfoShowNothing();
        CaptionLabel()->SetCaption(std::string());
        SetEditMode(false);
        return;
    }
    Items(int32_t(TPhotoInfoRow::Title))->SetValue(record.Texts[0]);
    Items(int32_t(TPhotoInfoRow::Path))->SetValue(record.Path);
    bool valid = false;
    const TDateTime time = PhotoRecordTime(record, valid);
    if (valid) {
        ShowDate(time);
    } else {
        Items(int32_t(TPhotoInfoRow::Date))->SetValue("-");
        Items(int32_t(TPhotoInfoRow::Time))->SetValue("-");
    }
    const int32_t width = record.Numbers[0], height = record.Numbers[1], depth = record.Numbers[2];
    Items(int32_t(TPhotoInfoRow::Size))
        ->SetValue(width != 0 && height != 0 && depth != 0
                       ? Format("%d x %d pixels (%d bit)", {width, height, depth})
                       : std::string("-"));
    bool canEdit = false;
    if (m_PhotoView) {
        const TPhotoInfoShow show = record.Path != m_PhotoView->InfoCurrentFileName()
                                        ? TPhotoInfoShow::Always
                                        : TPhotoInfoShow::IfChanged;
        m_PhotoView->InfoShowFile(record.Path, show);
        canEdit = m_PhotoView->InfoPhotoTagger() != nullptr;
    }
    CaptionLabel()->SetCaption(Items(int32_t(TPhotoInfoRow::Title))->GetValue());
    SetEditMode(canEdit);
    if (canEdit)
        RefreshTags();
}

void TPhotoInfoBody::RowTab(TObject* sender, TKivTabDirection) {
    DoItemTab(sender);
}

void TPhotoInfoBody::DoItemTab(TObject* sender) {
    if (!CanEdit())
        return;
    TKivMusicInfoEditItem* next = nullptr;
    if (sender == Items(int32_t(TPhotoInfoRow::Title)))
        next = Row(TPhotoInfoRow::Time);
    else if (sender == Items(int32_t(TPhotoInfoRow::Time)))
        next = Row(TPhotoInfoRow::Date);
    else if (sender == Items(int32_t(TPhotoInfoRow::Date)))
        next = Row(TPhotoInfoRow::Title);
    if (next)
        next->OpenEdit();
}

// --------------------------------------------------------------- template

TPhotoInfo::TPhotoInfo(TKivObjects* objects) : TKivMusicInfoEditTemplate(objects) {
    CreateBody();
    TopStrip()->SetHeight(0);
    if (TPhotoInfoBody* body = PhotoBody()) {
        body->SetHeight(body->PictureFrame()->Height() + BodyHeight);
        body->OnSave = TPhotoInfoBodySaveEvent::Bind(this, &TPhotoInfo::BodySave);
    }
}

TPhotoInfoBody* TPhotoInfo::PhotoBody() const {
    return dynamic_cast<TPhotoInfoBody*>(Body());
}

bool TPhotoInfo::BodySave(TObject*, const TMusicFileItem& info) {
    return OnSaveInfo ? OnSaveInfo(this, info) : true;
}

int32_t TPhotoInfo::MarginFor(int32_t width) {
    if (width < 240 || width >= 551)
        return RoundHalfEven(width * 0.05);
    if (width <= 362)
        return 5;
    if (width <= 405)
        return 10;
    if (width <= 480)
        return 32;
    return 68;
}

void TPhotoInfo::DoBoundsChanged(bool moved, bool resized) {
    TKivMusicInfoEditTemplate::DoBoundsChanged(moved, resized);
    if (resized)
        Relayout();
}

void TPhotoInfo::Relayout() {
    TPhotoInfoBody* body = PhotoBody();
    if (!body || IsDestroying())
        return;
    const int32_t margin = MarginFor(Width());
    LeftMargin()->SetWidth(margin);
    RightMargin()->SetWidth(margin);
    const int32_t bodyWidth = Width() - 2 * margin;
    TKivBitmap* frame = body->PictureFrame();
    const int32_t side = bodyWidth > 0 ? bodyWidth : 0;
    frame->SetBounds(frame->Left(), frame->Top(), side, side);
    const int32_t bodyHeight = Height() - Footer()->Height();
    for (int32_t i = 0; i < body->ItemCount(); ++i) body->Items(i)->SetVisible(true);
    frame->SetVisible(true);
    auto used = [&] {
        int32_t visibleRows = 0;
        for (int32_t i = 0; i < body->ItemCount(); ++i)
            if (body->Items(i)->Visible())
                ++visibleRows;
        return (frame->Visible() ? frame->Height() : 0) + TKivMusicInfoBodyClass::CaptionHeight +
               TKivMusicInfoItem::RowHeight * visibleRows;
    };
    const int32_t first = used();
    if (first >= bodyHeight) {
        const int32_t over = first - bodyHeight;
        const int32_t n = (over + TKivMusicInfoItem::RowHeight - 1) / TKivMusicInfoItem::RowHeight;
        if (n > 0)
            body->Items(int32_t(TPhotoInfoRow::Path))->SetVisible(false);
        if (n > 1)
            frame->SetVisible(false);
    }
    // Spare height goes half above the rows.
    const int32_t spare = bodyHeight - used();
    TKivBitmap* filler = body->Filler();
    if (spare >= 1) {
        filler->SetHeight((spare + 1) / 2);
        filler->SetVisible(true);
        filler->PlaceBelow(body->Items(0));
    } else {
        filler->SetVisible(false);
    }
    body->SetHeight(bodyHeight > 0 ? bodyHeight : 0);
    body->AutoSize();
}

// ------------------------------------------------------------------- view

TPhotoInfoView::TPhotoInfoView(TKivObjects* objects, IPhotoInfoPhotoView* photoView)
    : TPresentKivBitmap(objects) {
    SetTransparent(true);
    m_Assets = new TKivPhotoInfoAssetsForm(nullptr);
    m_Template = new TPhotoInfo();
    m_Template->SetAlign(AlignFill, AlignFill);
    m_Template->SetBitmaps(m_Assets->InfoIcons());
    m_Template->SetFonts(m_Assets->Fonts());
    m_Template->OnSaveInfo = TPhotoInfoSaveInfoEvent::Bind(this, &TPhotoInfoView::SaveInfo);
    m_Template->OnHide = TKivNotifyEvent::Bind(this, &TPhotoInfoView::TemplateHide);
    m_Template->OnEditOpened = TKivNotifyEvent::Bind(this, &TPhotoInfoView::TemplateEditOpened);
    m_Template->OnEditClosed = TKivNotifyEvent::Bind(this, &TPhotoInfoView::TemplateEditClosed);
    m_Template->SetParent(this);
    if (TPhotoInfoBody* body = m_Template->PhotoBody())
        body->SetPhotoView(photoView);
}

TPhotoInfoView::~TPhotoInfoView() {
    FreeParts();
}

void TPhotoInfoView::BeforeDestruction() {
    CloseAllEdits();
    TPresentKivBitmap::BeforeDestruction();
    FreeParts();
}

void TPhotoInfoView::FreeParts() {
    if (m_Template) {
        m_Template->OnEditOpened = {};
        m_Template->OnEditClosed = {};
        m_Template->OnSaveInfo = {};
        m_Template->OnHide = {};
    }
    FreeAndNil(m_Template);
    FreeAndNil(m_Assets);
}

void TPhotoInfoView::TemplateHide(TObject*) {
    if (OnHide)
        OnHide(this);
}

void TPhotoInfoView::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    if (m_Template)
        m_Template->SetPresent(value);
}

void TPhotoInfoView::SetDarkness(uint8_t value) {
    m_Darkness = value;
    if (m_Template)
        m_Template->SetDarkness(value);
}

void TPhotoInfoView::CloseAllEdits() {
    if (m_Template)
        m_Template->CloseAllEdits();
}

void TPhotoInfoView::RefreshTags() {
    if (TPhotoInfoBody* body = m_Template ? m_Template->PhotoBody() : nullptr)
        body->RefreshTags();
}

void TPhotoInfoView::SetInfo(TPlayerClass* player, const TMusicFileItem& record, const TDbId& dbId) {
    m_Player = player;
    if (!player || !m_Template)
        return;
    // Posted: SetInfo may come from an editor's own key handler (a save
    // handler that refreshes the panel), whose editor must outlive it.
    if (TKivMusicInfoBodyEditClass* body = m_Template->EditBody())
        body->PostCloseAllEdits();
    m_ShownDbId = dbId;
    if (TPhotoInfoBody* body = m_Template->PhotoBody())
        body->SetInfo(m_ShownDbId.IsFile() ? record : TMusicFileItem{});
}
