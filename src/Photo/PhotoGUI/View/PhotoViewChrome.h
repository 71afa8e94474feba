#pragma once
// Unit PhotoViewChrome: the widgets of the full-screen photo view's header and
// footer bars. TPhotoViewHeader is the PC header (caption, minimise/maximise
// and close buttons); TPhotoViewButtonPanel the PC footer with the remote
// control's hints; TTvHeader and TTvFooter their television counterparts.
// Captions come from the string table; images from the node's collection.
//
// Ownership: each widget owns the buttons and labels it creates, also the
// buttons of the button panel that its mode leaves detached.
// Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/KivButton.h"
#include "Photo/PhotoGUI/DoubleButton.h"

class TPhotoViewHeader : public TKivBitmap {
public:
    explicit TPhotoViewHeader(TKivObjects* objects = nullptr);
    ~TPhotoViewHeader() override;
    void BeforeDestruction() override;

    // Embedded shows "Minimize" on the window button, else "Maximize".
    void SetEmbedded(bool value);
    bool Embedded() const { return m_Embedded; }
    void SetCaption(const std::string& text);

    // The caption takes font 17 of the set.
    void ApplyFonts(TKivFonts* value) override;

    TKivButton* WindowButton() const { return m_WindowButton; }
    TKivButton* CloseButton() const { return m_CloseButton; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }

private:
    void FreeParts();
    void ApplyEmbedded();

    TKivButton* m_WindowButton = nullptr;  // owned
    bool m_Embedded = false;
    TKivLabel* m_CaptionLabel = nullptr;  // owned
    TKivButton* m_CloseButton = nullptr;  // owned
};

// The footer's hints, laid out from the right edge inwards. Mode 0 (photos):
// up/down, left/right, minus/plus and the first dot button; mode 1 (videos):
// up/down, forward, square and minus/plus; other modes show none. A panel
// too narrow for all drops buttons from the left end, keeping at least the
// rightmost; the rest spread evenly.
class TPhotoViewButtonPanel : public TKivBitmap {
public:
    explicit TPhotoViewButtonPanel(TKivObjects* objects = nullptr);
    ~TPhotoViewButtonPanel() override;
    void BeforeDestruction() override;

    void SetMode(uint8_t mode);
    uint8_t Mode() const { return m_Mode; }

    // A resize lays the buttons out again for the current mode.
    void DoBoundsChanged(bool moved, bool resized) override;

    TDoubleButton* UpDownButton() const { return m_UpDownButton; }
    TDoubleButton* LeftRightButton() const { return m_LeftRightButton; }
    TDoubleButton* MinusPlusButton() const { return m_MinusPlusButton; }
    TKivButton* FirstDotButton() const { return m_FirstDotButton; }
    TKivButton* SecondDotButton() const { return m_SecondDotButton; }
    TKivButton* SquareButton() const { return m_SquareButton; }
    TKivButton* ForwardButton() const { return m_ForwardButton; }

private:
    void FreeParts();
    std::array<TKivButton*, 7> AllButtons() const;

    uint8_t m_Mode = 0;
    TDoubleButton* m_UpDownButton = nullptr;     // owned
    TDoubleButton* m_LeftRightButton = nullptr;  // owned
    TDoubleButton* m_MinusPlusButton = nullptr;  // owned
    TKivButton* m_FirstDotButton = nullptr;      // owned
    TKivButton* m_SecondDotButton = nullptr;     // owned
    TKivButton* m_SquareButton = nullptr;        // owned
    TKivButton* m_ForwardButton = nullptr;       // owned
};

class TTvHeader : public TKivBitmap {
public:
    explicit TTvHeader(TKivObjects* objects = nullptr);
    ~TTvHeader() override;
    void BeforeDestruction() override;
    // The label takes font 16 of the set.
    void ApplyFonts(TKivFonts* value) override;
    TKivLabel* TextLabel() const { return m_TextLabel; }

private:
    void FreeParts();
    TKivLabel* m_TextLabel = nullptr;  // owned
};

class TTvFooter : public TKivBitmap {
public:
    explicit TTvFooter(TKivObjects* objects = nullptr);
    ~TTvFooter() override;
    void BeforeDestruction() override;
    // Both labels take font 18 of the set.
    void ApplyFonts(TKivFonts* value) override;
    TKivLabel* LeftLabel() const { return m_LeftLabel; }
    TKivLabel* RightLabel() const { return m_RightLabel; }

private:
    void FreeParts();
    TKivLabel* m_LeftLabel = nullptr;   // owned
    TKivLabel* m_RightLabel = nullptr;  // owned
};
