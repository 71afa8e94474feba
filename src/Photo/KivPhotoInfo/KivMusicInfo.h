#pragma once
// Unit KivMusicInfo: the frame of an info panel. TKivMusicInfoTemplate lays
// out a top strip, left and right margins, the footer (TKivMusicInfoFooter,
// 40 high, with the "Hide info" button) at the bottom, the body (342 high,
// made from the class GetBodyClass names) at the top, and a second right
// strip. TKivMusicInfoEditTemplate is the frame of an editable panel: it
// relays the body's edit events, and a mouse-up on the frame closes every
// edit.
//
// A concrete template names its body's class through GetBodyClass and calls
// CreateBody at the end of its own constructor (a constructor cannot reach
// an override). Television removes the hide button and the body's editing.
//
// Ownership: the template owns its strips, footer and body; the footer owns
// its button. Thread: main thread, like every node.

#include <cstdint>

#include "Graphics/MusicDisplay.h"
#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"

class TKivButton;

// Makes a body on objects (the frame parents and owns it).
using TKivMusicInfoBodyFactory = TKivMusicInfoBodyClass* (*)(TKivObjects* objects);

class TKivMusicInfoFooter : public TKivDarkenBitmap {
public:
    static constexpr int32_t FooterHeight = 40;

    explicit TKivMusicInfoFooter(TKivObjects* objects = nullptr);
    ~TKivMusicInfoFooter() override;
    void BeforeDestruction() override;

    // Owned; out of the tree while the panel is on television.
    TKivButton* HideButton() const { return m_HideButton; }

    // The hide button's mouse-up.
    TKivNotifyEvent OnHide;

private:
    void HideMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);

    TKivButton* m_HideButton = nullptr;
};

class TKivMusicInfoTemplate : public TPresentKivBitmap {
public:
    static constexpr int32_t BodyHeight = 342;

    explicit TKivMusicInfoTemplate(TKivObjects* objects = nullptr);
    ~TKivMusicInfoTemplate() override;
    void BeforeDestruction() override;

    virtual TKivMusicInfoBodyFactory GetBodyClass() const = 0;
    // The body and the footer darken by as much.
    virtual void SetDarkness(uint8_t value);
    // The mouse-up of every part but the body.
    virtual void FrameMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void DoHide();

    // Television takes the hide button away, the PC puts it back; the body follows.
    void ChangePresent(bool value) override;
    // The body's font is font 16.
    void ApplyFonts(TKivFonts* value) override;

    uint8_t Darkness() const { return m_Darkness; }
    TKivBitmap* TopStrip() const { return m_TopStrip; }
    TKivBitmap* LeftMargin() const { return m_LeftMargin; }
    TKivBitmap* RightMargin() const { return m_RightMargin; }
    TKivMusicInfoFooter* Footer() const { return m_Footer; }
    TKivMusicInfoBodyClass* Body() const { return m_Body; }
    TKivBitmap* SecondRightStrip() const { return m_SecondRightStrip; }

    TKivNotifyEvent OnHide;

protected:
    // Makes the body from GetBodyClass and puts it between the footer and the
    // second right strip; once only.
    virtual void CreateBody();

private:
    void FooterHide(TObject* sender);
    void FreeParts();

    uint8_t m_Darkness = 0;
    TKivBitmap* m_TopStrip = nullptr;  // owned, as every part below
    TKivBitmap* m_LeftMargin = nullptr;
    TKivBitmap* m_RightMargin = nullptr;
    TKivMusicInfoFooter* m_Footer = nullptr;
    TKivMusicInfoBodyClass* m_Body = nullptr;
    TKivBitmap* m_SecondRightStrip = nullptr;
};

class TKivMusicInfoEditTemplate : public TKivMusicInfoTemplate {
public:
    explicit TKivMusicInfoEditTemplate(TKivObjects* objects = nullptr) : TKivMusicInfoTemplate(objects) {}

    // Forwarded to the body (false, or nothing, without an edit body).
    virtual bool IsEditing() const;
    virtual bool CanEdit() const;
    virtual void SetEditMode(bool value);
    virtual void DoEditOpened(TObject* sender);
    virtual void DoEditClosed(TObject* sender);
    // Asks the body to close every edit after the current event.
    virtual void CloseAllEdits();
    void FrameMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

    TKivMusicInfoBodyEditClass* EditBody() const;

    TKivNotifyEvent OnEditOpened;
    TKivNotifyEvent OnEditClosed;

protected:
    void CreateBody() override;
};
