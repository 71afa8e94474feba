#pragma once
// Unit FileCopyWindow: the window of the file copy progress dialog. A small
// dialog (fixed frame, stays on top, centred over its main form) with the
// count of the file being copied ("3/10"), that file's name cut with an
// ellipsis to a fixed width, a progress bar of 0-100 and a Cancel button.
//
// The window knows nothing of copying: its owner puts the texts and the
// position in and hears the user through OnCancelClick (the button) and
// OnCloseRequest (the window's close box; the window then only hides).
//
// Ownership: the window owns its node tree and the pop-up assets whose fonts
// it borrows. Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/Forms.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivButton.h"

class TKivFonts;
class TPopupMenuAssets;

// A flat bar: the track in one colour, the part done in another.
class TKivProgressBar : public TKivBitmap {
public:
    explicit TKivProgressBar(TKivObjects* objects = nullptr);
    // Frees the part-done node.
    void BeforeDestruction() override;
    // Clamped to 0..100.
    void SetPosition(int32_t value);
    int32_t Position() const { return m_Position; }
    void DoBoundsChanged(bool moved, bool resized) override;
    TKivBitmap* Fill() const { return m_Fill; }

    static constexpr uint32_t TrackColor = 0x202020;
    static constexpr uint32_t FillColor = 0x2E9BDB;

private:
    void LayoutFill();

    TKivBitmap* m_Fill = nullptr;  // owned as the first child
    int32_t m_Position = 0;
};

class TFileCopyWindow : public TForm {
public:
    // Hidden; mainForm (may be nullptr) is the form it stays above and is
    // centred over; it must outlive the window.
    TFileCopyWindow(TComponent* owner, TForm* mainForm);
    ~TFileCopyWindow() override;
    void BeforeDestruction() override;

    static constexpr int32_t ClientWidth = 350;
    static constexpr int32_t ClientHeight = 54;
    static constexpr uint32_t PanelColor = 0x3C3C3C;

    TKivLabel* ProgressLabel = nullptr;
    TKivLabel* PathStatusLabel = nullptr;
    TKivProgressBar* ProgressBar = nullptr;
    TKivButton* CancelButton = nullptr;

    TNotifyEvent OnCancelClick;
    TNotifyEvent OnCloseRequest;

private:
    void CancelClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void FormClose(TObject* sender, TCloseAction& action);

    std::unique_ptr<TPopupMenuAssets> m_Assets;
    TKivFonts* m_Fonts = nullptr;  // owned by m_Assets
    TKivBitmap* m_Root = nullptr;  // owned
};
