#include "Photo/PhotoGUI/Video/VideoFooter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// Alignment codes of the toolkit: 1 from the left (top), 2 centred, 3 from
// the right (bottom), 4 filling. Label text: 0 left, 1 right, 2 centred.
constexpr uint8_t AlignStart = 1;
constexpr uint8_t AlignCentre = 2;
constexpr uint8_t AlignEnd = 3;
constexpr uint8_t AlignFill = 4;
constexpr uint8_t TextLeft = 0;
constexpr uint8_t TextRight = 1;
constexpr uint8_t TextCentre = 2;
constexpr int32_t FollowNode = -1;

// Font keys of the view's font set.
constexpr int32_t TrackbarFontKey = 18;
constexpr int32_t NormalFontKey = 19;
constexpr int32_t MessageFontKey = 20;
constexpr int32_t SmallMessageFontKey = 21;

constexpr const char* LineBreak = "\r\n";

int32_t TextWidth(const std::string& text, const TCharWidth& width) {
    int32_t sum = 0;
    for (char c : text) sum += width(c);
    return sum;
}

// How many leading characters of text fit in maxWidth.
size_t FittingCount(const std::string& text, int32_t maxWidth, const TCharWidth& width) {
    int32_t sum = 0;
    size_t count = 0;
    for (char c : text) {
        sum += width(c);
        if (sum > maxWidth)
            break;
        ++count;
    }
    return count;
}

TKivFont* FontOf(TKivFonts* fonts, int32_t key) {
    return fonts ? fonts->Font(key) : nullptr;
}

TKivLabel* MakeLabel(TKivObjects* objects, TKivBitmap* parent, uint8_t horz, uint8_t textAlign) {
    auto* label = new TKivLabel(objects);
    label->SetAlign(horz, AlignFill);
    label->SetAlignment(textAlign);
    label->SetTextWidth(FollowNode);
    label->SetTextHeight(FollowNode);
    label->SetParent(parent);
    return label;
}

}  // namespace

// ------------------------------------------------------------ text fitting

std::string FitLine(const std::string& text, int32_t maxWidth, const TCharWidth& width) {
    if (text.empty())
        return {};
    const size_t count = FittingCount(text, maxWidth, width);
    if (count == text.size())
        return text;
    // Narrow labels leave fewer than three characters to replace: the
    // ellipsis alone, or nothing when not one character fits.
    if (count == 0)
        return {};
    return text.substr(0, count >= 3 ? count - 3 : 0) + "...";
}

std::string FitTitle(const std::string& text, int32_t maxWidth, const TCharWidth& width) {
    if (text.empty())
        return {};
    // Words are the pieces up to and including each space.
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        const size_t space = text.find(' ', start);
        const size_t end = space == std::string::npos ? text.size() : space + 1;
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    if (TextWidth(words[0], width) > maxWidth) {
        // Hyphenated after k - 2 characters; fewer than three fitting leave
        // no first line.
        const size_t fitting = FittingCount(words[0], maxWidth, width);
        const size_t kept = fitting >= 2 ? fitting - 2 : 0;
        const std::string second = FitLine(text.substr(kept), maxWidth, width);
        if (kept == 0)
            return second;
        return text.substr(0, kept) + "-" + LineBreak + second;
    }
    size_t firstCount = 1;
    int32_t firstWidth = TextWidth(words[0], width);
    while (firstCount < words.size()) {
        const int32_t next = firstWidth + TextWidth(words[firstCount], width);
        if (next >= maxWidth)
            break;
        firstWidth = next;
        ++firstCount;
    }
    auto join = [&](size_t from, size_t to) {
        std::string result;
        for (size_t i = from; i < to; ++i) result += words[i];
        return result;
    };
    std::string line1 = join(0, firstCount);
    std::string line2 = join(firstCount, words.size());
    if (line2.empty())
        return line1;
    if (TextWidth(line2, width) > maxWidth)
        return line1 + LineBreak + FitLine(line2, maxWidth, width);
    // Balance: move words down while the first line stays at least as long.
    for (size_t split = firstCount - 1; split >= 1 && line1.size() > line2.size(); --split) {
        const std::string shorter = join(0, split);
        const std::string longer = join(split, words.size());
        if (shorter.size() < longer.size())
            break;
        line1 = shorter;
        line2 = longer;
    }
    return line1 + LineBreak + line2;
}

TCharWidth FontCharWidth(TKivFont* font) {
    return [font](char c) -> int32_t {
        if (!font)
            return 0;
        TKivTextRect rect;
        font->LayoutText(std::string(1, c), TextLeft, 0, "", TKivLabel::TextUnbounded,
                         TKivLabel::TextUnbounded, rect);
        return rect.Width;
    };
}

// ------------------------------------------------------------------ assets

TVideoTrackbarAssets::TVideoTrackbarAssets(TComponent* owner) : TComponent(owner) {
    m_Bitmaps = CreateAssetCollection(this, "VideoTrackbarBitmaps");
}

// -------------------------------------------------------------------- head

TVideoTrackbarHead::TVideoTrackbarHead(TKivObjects* objects) : TKivMusicInfoTrackBarHead(objects) {
    SetSizeMode(smBoundsFollowImage);
    SetTransparent(true);
    m_Assets = new TVideoTrackbarAssets(nullptr);
    SetParentBitmaps(false);
    SetBitmaps(m_Assets->Bitmaps());
    ShowStateImage();
}

TVideoTrackbarHead::~TVideoTrackbarHead() {
    FreeAndNil(m_Assets);
}

void TVideoTrackbarHead::BeforeDestruction() {
    TKivMusicInfoTrackBarHead::BeforeDestruction();
    SetBitmaps(nullptr);
    FreeAndNil(m_Assets);
}

const char* TVideoTrackbarHead::StateImageName(uint8_t state) {
    static const char* const Names[] = {"playing",      "paused",      "stopped",
                                        "cue backward", "cue forward", "unknown"};
    return state < 6 ? Names[state] : Names[VideoHeadState::Unknown];
}

void TVideoTrackbarHead::SetState(uint8_t value) {
    if (value == m_State)
        return;
    m_State = value;
    if (Bitmaps()) {
        ShowStateImage();
        Repaint();
    }
}

void TVideoTrackbarHead::ApplyBitmaps(TKivBitmaps* value) {
    TKivMusicInfoTrackBarHead::ApplyBitmaps(value);
    if (value)
        ShowStateImage();
}

void TVideoTrackbarHead::PaintHead() {}

void TVideoTrackbarHead::ShowStateImage() {
    TKivBitmaps* bitmaps = Bitmaps();
    if (!bitmaps)
        return;
    if (TKivBitmap* image = bitmaps->Find(StateImageName(m_State))) {
        ShareImage(image);
        SetBounds(Left(), Top(), 0, 0);  // the bounds follow the image
        Invalidate();
    }
}

// ---------------------------------------------------------------- trackbar

TVideoTrackbar::TVideoTrackbar(TKivObjects* objects) : TKivMusicInfoTrackBar(objects) {
    SetupHead();
    OnMouseInside = TKivNodeEvent::Bind(this, &TVideoTrackbar::SelfMouseInside);
    OnMouseOutside = TKivNodeEvent::Bind(this, &TVideoTrackbar::SelfMouseOutside);
}

TKivMusicInfoTrackBarHead* TVideoTrackbar::CreateHeadObject() {
    return new TVideoTrackbarHead();
}

TVideoTrackbarHead* TVideoTrackbar::VideoHead() const {
    return dynamic_cast<TVideoTrackbarHead*>(Head());
}

void TVideoTrackbar::BarMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x,
                                  int32_t y) {
    if (m_CanSeek)
        TKivMusicInfoTrackBar::BarMouseDown(sender, button, shift, x, y);
}

void TVideoTrackbar::BarMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x,
                                int32_t y) {
    if (m_CanSeek)
        TKivMusicInfoTrackBar::BarMouseUp(sender, button, shift, x, y);
}

void TVideoTrackbar::BarMouseInside(TObject*, TKivBitmap*) {
    if (!m_CanSeek) {
        if (ScreenCursor() != CursorNoCanDo)
            m_SavedCursor = ScreenCursor();
        SetScreenCursor(CursorNoCanDo);
    } else if (ScreenCursor() == CursorNoCanDo) {
        SetScreenCursor(CursorArrow);
    }
}

void TVideoTrackbar::BarMouseOutside(TObject*, TKivBitmap*) {
    if (ScreenCursor() == CursorNoCanDo)
        SetScreenCursor(m_SavedCursor);
}

void TVideoTrackbar::SelfMouseInside(TObject* sender, TKivBitmap* node) {
    BarMouseInside(sender, node);
}

void TVideoTrackbar::SelfMouseOutside(TObject* sender, TKivBitmap* node) {
    BarMouseOutside(sender, node);
}

void TVideoTrackbar::SetHeadState(uint8_t state) {
    if (TVideoTrackbarHead* head = VideoHead(); head && head->State() != state)
        head->SetState(state);
}

int16_t TVideoTrackbar::ScreenCursor() {
    return Platform::Windowing::ProcessCursor();
}

void TVideoTrackbar::SetScreenCursor(int16_t cursor) {
    Platform::Windowing::SetProcessCursor(cursor);
}

// ------------------------------------------------------------------ footer

TTrackBarFooter::TTrackBarFooter(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetColor(0);
    // The order fixes the flow layout.
    m_UpDownButton = new TDoubleButton(objects);
    m_UpDownButton->SetAlign(AlignEnd, AlignCentre);
    m_UpDownButton->SetMargins(0, 0, 10, 0);
    m_UpDownButton->SetBounds(0, 0, 55, 20);
    m_UpDownButton->SetCaption(GetString(TTextId::PhotoViewRotate));
    m_UpDownButton->SetFirstBitmapName("ARROWUP");
    m_UpDownButton->SetSecondBitmapName("ARROWDOWN");
    for (int32_t i = 0; i < TKivButton::StateCount; ++i) {
        m_UpDownButton->GetFirstStateBitmap(i)->SetPadding(0, 5, 0, 0);
        m_UpDownButton->GetSecondStateBitmap(i)->SetPadding(0, 5, 0, 0);
    }
    m_UpDownButton->SetParent(this);

    m_DotButton = new TKivButton(objects);
    m_DotButton->SetAlign(AlignStart, AlignCentre);
    m_DotButton->SetPadding(12, 4, 0, 0);
    m_DotButton->SetMargins(12, 0, 0, 0);
    m_DotButton->SetBounds(0, 0, 90, 20);
    m_DotButton->SetCaption(GetString(TTextId::PhotoViewShowInfo));
    m_DotButton->SetBitmapName("DOT");
    for (int32_t i = 0; i < TKivButton::StateCount; ++i) {
        TKivBitmap* state = m_DotButton->GetStateBitmap(i);
        state->SetAlign(AlignStart, AlignStart);
        state->SetMargins(0, 5, 0, 0);
    }
    m_DotButton->SetParent(this);

    m_TitleLabel = MakeLabel(objects, this, AlignStart, TextLeft);
    m_TitleLabel->SetPadding(5, 0, 0, 0);
    m_RightTitleLabel = MakeLabel(objects, this, AlignEnd, TextRight);
    m_RightTitleLabel->SetPadding(0, 0, 5, 0);
    m_RightTitleLabel->SetImageAlign(AlignEnd, AlignCentre);
    m_PositionLabel = MakeLabel(objects, this, AlignStart, TextRight);
    m_PositionLabel->SetImageAlign(AlignEnd, AlignCentre);
    m_PositionLabel->SetWidth(75);
    m_PositionLabel->SetTransparent(true);
    m_DurationLabel = MakeLabel(objects, this, AlignEnd, TextLeft);
    m_DurationLabel->SetImageAlign(AlignStart, AlignCentre);
    m_DurationLabel->SetWidth(75);
    m_DurationLabel->SetTransparent(true);
    m_TimesLabel = MakeLabel(objects, this, AlignFill, TextCentre);
    m_TimesLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_TimesLabel->SetTransparent(true);
    m_StatusLabel = MakeLabel(objects, this, AlignFill, TextCentre);
    m_StatusLabel->SetImageAlign(AlignCentre, AlignCentre);

    m_Trackbar = new TVideoTrackbar(objects);
    m_Trackbar->SetAlign(AlignFill, AlignFill);
    m_Trackbar->SetMargins(5, 0, 0, 0);
    m_Trackbar->OnTrackStart = TKivTrackEvent::Bind(this, &TTrackBarFooter::SetTrackPosition);
    m_Trackbar->SetParent(this);
    ChangePresent(false);
}

TTrackBarFooter::~TTrackBarFooter() {
    FreeParts();
}

void TTrackBarFooter::BeforeDestruction() {
    TPresentKivBitmap::BeforeDestruction();
    FreeParts();
}

void TTrackBarFooter::FreeParts() {
    FreeAndNil(m_Trackbar);
    FreeAndNil(m_StatusLabel);
    FreeAndNil(m_TimesLabel);
    FreeAndNil(m_DurationLabel);
    FreeAndNil(m_PositionLabel);
    FreeAndNil(m_RightTitleLabel);
    FreeAndNil(m_TitleLabel);
    FreeAndNil(m_DotButton);
    FreeAndNil(m_UpDownButton);
}

void TTrackBarFooter::SetTrackPosition(TObject*, int32_t value) {
    if (m_Trackbar)
        m_Trackbar->SetPosition(value);
}

void TTrackBarFooter::SetHeadState(uint8_t state) {
    if (m_Trackbar)
        m_Trackbar->SetHeadState(state);
}

void TTrackBarFooter::SetTitle(const std::string& text) {
    m_Title = text;
    m_TitleLabel->SetCaption(
        FitTitle(text, m_TitleLabel->Width(), FontCharWidth(FontOf(Fonts(), TrackbarFontKey))));
}

TKivFont* TTrackBarFooter::MessageFont() const {
    return FontOf(Fonts(), Present() ? MessageFontKey : SmallMessageFontKey);
}

void TTrackBarFooter::ApplyFonts(TKivFonts* value) {
    TPresentKivBitmap::ApplyFonts(value);
    if (!m_Trackbar)
        return;
    const bool tv = Present();
    for (TKivLabel* label : {m_PositionLabel, m_DurationLabel, m_TimesLabel})
        label->SetFont(FontOf(value, tv ? TrackbarFontKey : NormalFontKey));
    m_StatusLabel->SetFont(FontOf(value, tv ? MessageFontKey : SmallMessageFontKey));
    if (tv) {
        m_TitleLabel->SetFont(FontOf(value, TrackbarFontKey));
        m_RightTitleLabel->SetFont(FontOf(value, TrackbarFontKey));
    }
}

void TTrackBarFooter::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    ApplyFonts(Fonts());
}

void TTrackBarFooter::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        UpdateLayout();
}

void TTrackBarFooter::SetStatusMode(uint8_t mode) {
    m_StatusMode = mode;
    const bool tv = Present();
    const bool progress = mode != 1;
    m_Trackbar->SetVisible(progress);
    m_DurationLabel->SetVisible(progress);
    m_PositionLabel->SetVisible(progress);
    m_TimesLabel->SetVisible(mode == 2);
    m_StatusLabel->SetVisible(mode == 1);
    m_UpDownButton->SetVisible(mode == 2 && !tv);
    m_DotButton->SetVisible(mode == 2 && !tv);
    m_TitleLabel->SetVisible(mode == 2 && tv);
    m_RightTitleLabel->SetVisible(mode == 2 && tv);
    UpdateLayout();
}

void TTrackBarFooter::UpdateLayout() {
    if (!m_Trackbar)
        return;
    const int32_t w = Width();
    const auto screen = Platform::Windowing::Backend().GetScreenRect();
    const int32_t sw = screen.right - screen.left, sh = screen.bottom - screen.top;
    const bool tv = Present();
    const int32_t needed = tv ? m_TitleLabel->Width() + m_PositionLabel->Width() + m_DurationLabel->Width() +
                                    m_RightTitleLabel->Width() + 140
                              : m_DurationLabel->Width() + m_PositionLabel->Width() +
                                    m_UpDownButton->Width() + m_DotButton->Width() + 140;
    if (m_StatusMode == 2) {
        const bool wide = tv ? w > 0.75 * sw : needed <= w;
        m_Trackbar->SetVisible(wide);
        m_PositionLabel->SetVisible(wide);
        m_DurationLabel->SetVisible(wide);
        m_TimesLabel->SetVisible(!wide && w >= 300);
        m_DotButton->SetVisible(!tv && needed / 2.0 < w);
    }
    // Both titles take 0.4 of what the screen leaves beside the picture.
    const int32_t rest = sh * 4 >= sw * 3 ? sw * 2 / 5 : sw / 3;
    const int32_t titleWidth = int32_t(std::nearbyint((sw - rest) * 0.4));
    m_TitleLabel->SetWidth(titleWidth);
    m_RightTitleLabel->SetWidth(titleWidth);
    if (m_StatusMode == 1) {
        const int32_t lineWidth = GetParent() ? GetParent()->Width() : w;
        const TCharWidth measure = FontCharWidth(MessageFont());
        m_StatusLabel->SetCaption(FitLine(m_Title, lineWidth, measure) + "\n" +
                                  FitLine(m_StatusText, lineWidth, measure));
    }
}

// --------------------------------------------------------------- PC footer

TPcVideoFooter::TPcVideoFooter(TKivObjects* objects) : TTrackBarFooter(objects) {
    ChangePresent(false);
}

void TPcVideoFooter::ChangePresent(bool value) {
    TTrackBarFooter::ChangePresent(value);
    if (!Trackbar())
        return;
    Trackbar()->SetPresent(value);
    Trackbar()->SetLeftInset(value ? 8 : 5);
    const int32_t timeWidth = value ? 100 : 75;
    DurationLabel()->SetWidth(timeWidth);
    PositionLabel()->SetWidth(timeWidth);
    UpdateLayout();
}
