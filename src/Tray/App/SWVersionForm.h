#pragma once
// Unit SWVersionForm: TSWVersionForm, the dialog of the software update
// offer: a lowered panel with two texts and the buttons Now (mrOk), Later
// (mrIgnore) and ReadMe (OnReadMe; the dialog stays). Client 306 x 127,
// centred on the screen, on top.
//
// Ownership: the form owns its controls.
// Thread: main thread.

#include "Graphics/FormKit.h"

// The class library's "ignore" result, which Later ends the dialog with.
constexpr int32_t mrIgnore = 5;

// A lowered bevel around an area of the dialog.
class TDialogBevelPanel : public TDialogControl {
public:
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
};

class TSWVersionForm : public TModalForm {
public:
    static constexpr int32_t ClientWidth = 306;
    static constexpr int32_t ClientHeight = 127;

    explicit TSWVersionForm(TComponent* owner);

    TDialogBevelPanel* TextPanel() const { return m_TextPanel; }
    TDialogButton* NowButton() const { return m_NowButton; }
    TDialogButton* LaterButton() const { return m_LaterButton; }
    TDialogLabel* StatusLabel() const { return m_StatusLabel; }
    TDialogLabel* StatusLabel1() const { return m_StatusLabel1; }
    TDialogButton* btnReadme() const { return m_btnReadme; }

    // Fired by the ReadMe button.
    TNotifyEvent OnReadMe;

private:
    void btnReadmeClick(TObject* sender);

    TDialogBevelPanel* m_TextPanel;
    TDialogButton* m_NowButton;
    TDialogButton* m_LaterButton;
    TDialogLabel* m_StatusLabel;
    TDialogLabel* m_StatusLabel1;
    TDialogButton* m_btnReadme;
};
