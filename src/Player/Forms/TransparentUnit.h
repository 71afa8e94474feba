#pragma once
// Unit TransparentUnit: TTransparentForm, a strip (one column wide while the
// panel is shown) along the panel that the pointer passes through. It is
// there to notice when the desktop behind the panel is repainted: whenever it
// is painted or activated, OnBackgroundStale fires so that the panel clears
// and repaints its captured desktop on its next slide step. An activation is
// handed back to MainForm.
//
// Ownership: a component (freed by its owner, the panel); MainForm is a
// non-owning link, dropped when that form goes.
// Thread: main thread only.

#include <cstdint>

#include "Graphics/Forms.h"

class TTransparentForm : public TForm {
public:
    explicit TTransparentForm(TComponent* owner);
    void BeforeDestruction() override;

    // The window shows (and is painted) only inside this rectangle of its
    // client area; a width or height of 0 leaves nothing.
    void SetRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    const Platform::Gdi::RECT& RegionRect() const { return m_RegionRect; }

    void SetMainForm(TForm* form);
    TForm* MainForm() const { return m_MainForm; }

    TNotifyEvent OnBackgroundStale;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void FormPaint(TObject* sender);
    void FormActivate(TObject* sender);
    void BackgroundStale();

    TForm* m_MainForm = nullptr;  // non-owning
    Platform::Gdi::RECT m_RegionRect{};
};
