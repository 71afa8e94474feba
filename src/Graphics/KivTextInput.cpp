#include "Graphics/KivTextInput.h"

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivScrollLabel.h"
#include "Graphics/TextInputAssetsUnit.h"
#include "Platform/Windowing/Windowing.h"

namespace {

TKivBitmap* MakeArrow(TKivBitmaps* bitmaps, const char* name) {
    auto* arrow = new TKivBitmap();
    arrow->SetStorage(0);
    arrow->SetSizeMode(smBoundsFollowImage);
    if (TKivBitmap* image = bitmaps->Find(name))
        arrow->ShareImage(image);
    return arrow;
}

}  // namespace

TKivTextInput::TKivTextInput(TKivObjects* objects, int32_t width, int32_t, const std::string& lower,
                             const std::string& upper)
    : TKivBitmap(objects) {
    SetColor(0xFFFFFF);
    SetBounds(Left(), Top(), width, 24);

    m_EditBox = new TKivBitmap();
    m_EditBox->SetColor(0);
    m_EditBox->SetBounds(2, 2, width - 4, 20);
    m_EditBox->SetParent(this);

    m_ScrollLabel = new TKivScrollLabel();
    m_ScrollLabel->SetCharacters(lower, upper);
    m_ScrollLabel->SetBounds(16, 0, width - 32, 48);
    m_ScrollLabel->SetColor(0x222222);

    m_Bar = new TKivBitmap();
    m_Bar->SetColor(0x303030);
    m_Bar->SetBounds(0, 0, width, 20);
    m_Bar->SetParent(m_EditBox);

    {
        // The arrows share the module's images; the module goes afterwards.
        TTextInputAssets assets(nullptr);
        m_UpArrow = MakeArrow(assets.Bitmaps(), "up");
        m_DownArrow = MakeArrow(assets.Bitmaps(), "down");
        m_LeftArrow = MakeArrow(assets.Bitmaps(), "left");
        m_RightArrow = MakeArrow(assets.Bitmaps(), "right");
    }
    m_UpArrow->SetAlign(2, 2);
    m_DownArrow->SetAlign(2, 2);
    m_LeftArrow->SetBounds(3, (50 - m_LeftArrow->Height()) / 2, m_LeftArrow->Width(), m_LeftArrow->Height());
    m_RightArrow->SetBounds(width - m_RightArrow->Width() - 3, (50 - m_RightArrow->Height()) / 2,
                            m_RightArrow->Width(), m_RightArrow->Height());
    m_UpArrow->SetParent(m_Bar);

    m_ScrollLabel->SelectIndex(0);
    m_StripOpen = false;
}

TKivTextInput::~TKivTextInput() = default;

void TKivTextInput::BeforeDestruction() {
    // Children of other nodes or of none: each is freed where it stands.
    for (TKivBitmap** node : {&m_UpArrow, &m_DownArrow, &m_LeftArrow, &m_RightArrow,
                              reinterpret_cast<TKivBitmap**>(&m_ScrollLabel), &m_Bar, &m_EditBox}) {
        TObject::Free(*node);
        *node = nullptr;
    }
    TKivBitmap::BeforeDestruction();
}

void TKivTextInput::Up() {
    if (m_StripOpen) {
        m_ScrollLabel->ToggleCase();
        return;
    }
    SetBounds(Left(), Top() - 50, Width(), 74);
    m_EditBox->SetHeight(70);
    m_Bar->SetTop(50);
    Repaint();
    m_StripOpen = true;
    m_ScrollLabel->SetParent(m_EditBox);
    m_DownArrow->SetParent(m_Bar);
    m_UpArrow->SetParent(nullptr);
    m_RightArrow->SetParent(this);
    m_LeftArrow->SetParent(this);
}

void TKivTextInput::CloseStrip() {
    if (!m_StripOpen)
        return;
    m_StripOpen = false;
    SetBounds(Left(), Top() + 50, Width(), 24);
    m_EditBox->SetHeight(20);
    m_ScrollLabel->SetParent(nullptr);
    m_ScrollLabel->ResetCase();
    m_Bar->SetTop(0);
    m_UpArrow->SetParent(m_Bar);
    m_DownArrow->SetParent(nullptr);
    m_LeftArrow->SetParent(nullptr);
    m_RightArrow->SetParent(nullptr);
    Repaint();
    if (GetParent())
        GetParent()->Repaint();
}

void TKivTextInput::MoveLeft() {
    if (m_StripOpen)
        m_ScrollLabel->ScrollRight();
    else if (OnKey)
        OnKey(this, Platform::Windowing::VK_LEFT, TInputKeyKind::VirtualKey);
}

void TKivTextInput::MoveRight() {
    if (m_StripOpen)
        m_ScrollLabel->ScrollLeft();
    else if (OnKey)
        OnKey(this, Platform::Windowing::VK_RIGHT, TInputKeyKind::VirtualKey);
}

void TKivTextInput::Select() {
    char32_t ch = m_ScrollLabel->GetSelectedChar();
    if (m_StripOpen) {
        if (OnKey && ch != 0)
            OnKey(this, static_cast<uint16_t>(ch), TInputKeyKind::Character);
    } else if (OnSelect) {
        OnSelect(this);
    }
}
