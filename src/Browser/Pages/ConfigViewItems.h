#pragma once
// Unit ConfigViewItems: the rows of the settings page. A row is a caption on
// the left and a value on the right, each a button whose active look (NA)
// marks the focused row.
//
//   TConfigViewItem          a row (a hint or a plain text row)
//   TConfigViewItemEx        a row bound to the editor's value ValueIndex
//   TConfigViewOkCancelItem  an on/off setting, shown by the images "ItemOk"
//                            and "ItemCancel"
//   TConfigViewValueItem     a number with a prefix and a suffix, stepped
//                            within Min..Max by the page
//
// Ownership: a row owns its two buttons. Rows are freed by whoever made them
// (normally the page, through its row panel).
// Thread: main thread, like every node.

#include <cstdint>
#include <string>

#include "Graphics/KivButton.h"
#include "Graphics/MusicDisplay.h"

class TConfigRegistryEditor;

// The darkening of a row is the toolkit's: black over the composed row,
// keeping (255 - Darken)/255 of each pixel.
class TConfigViewItem : public TKivDarkenBitmap {
public:
    static constexpr int32_t DefaultWidth = 256;
    static constexpr int32_t DefaultHeight = 50;
    static constexpr int32_t DefaultValueWidth = 70;

    explicit TConfigViewItem(TKivObjects* objects = nullptr);
    ~TConfigViewItem() override;
    void BeforeDestruction() override;

    TKivButton* CaptionButton() const { return m_CaptionButton; }
    TKivButton* ValueButton() const { return m_ValueButton; }

    // Visible and not darkened: a darkened row never takes the focus.
    virtual bool CanFocus() const;
    // Both buttons show (or leave) their active look.
    virtual void SetFocused(bool value);
    // Called by SetOk and SetValue after they fired OnChange; empty here.
    virtual void Changed() {}
    // The value button's active look.
    bool IsFocused() const;
    // SetFocused only when value differs from IsFocused.
    void SetItemFocused(bool value);

    // Set by the page's row panel.
    TKivNotifyEvent OnChange;

protected:
    void DoChange();

private:
    void FreeButtons();

    TKivButton* m_CaptionButton = nullptr;  // owned
    TKivButton* m_ValueButton = nullptr;    // owned
};

class TConfigViewItemEx : public TConfigViewItem {
public:
    explicit TConfigViewItemEx(TKivObjects* objects = nullptr) : TConfigViewItem(objects) {}

    int32_t ValueIndex = 0;

    virtual void SaveTo(TConfigRegistryEditor& editor) = 0;
    virtual void LoadFrom(TConfigRegistryEditor& editor) = 0;
};

class TConfigViewOkCancelItem : public TConfigViewItemEx {
public:
    // On.
    explicit TConfigViewOkCancelItem(TKivObjects* objects = nullptr);

    bool Ok() const { return m_Ok; }
    // Stores it, shows "ItemOk" (on) or "ItemCancel" (off) on the value
    // button, then OnChange.
    virtual void SetOk(bool value);

    // The editor's value of ValueIndex as a Boolean, applied when it differs.
    void LoadFrom(TConfigRegistryEditor& editor) override;
    // Writes Ok as a Boolean.
    void SaveTo(TConfigRegistryEditor& editor) override;

private:
    bool m_Ok = false;
};

class TConfigViewValueItem : public TConfigViewItemEx {
public:
    // Min 0, Max 10, Step 1, Value Min.
    explicit TConfigViewValueItem(TKivObjects* objects = nullptr);

    int32_t Value() const { return m_Value; }
    // Stores value without limiting it (only the page's steps keep to
    // Min..Max), updates the text, then OnChange.
    void SetValue(int32_t value);
    const std::string& Prefix() const { return m_Prefix; }
    const std::string& Suffix() const { return m_Suffix; }
    void SetPrefix(const std::string& value);
    void SetSuffix(const std::string& value);

    int32_t Min = 0;
    int32_t Max = 10;
    int32_t Step = 1;
    // After every save of the row (Sender nil).
    TKivNotifyEvent OnSaved;

    // The value button's caption: Prefix, the value in decimal, Suffix.
    virtual void UpdateText();

    // The editor's value of ValueIndex as an integer.
    void LoadFrom(TConfigRegistryEditor& editor) override;
    // Writes Value as an integer, then OnSaved.
    void SaveTo(TConfigRegistryEditor& editor) override;

private:
    int32_t m_Value = 0;
    std::string m_Prefix;
    std::string m_Suffix;
};
