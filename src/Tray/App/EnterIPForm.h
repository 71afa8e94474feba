#pragma once
// Unit EnterIPForm: TEnterIPForm, the runtime package's dialog that asks where
// the music centre is: by IP address or by server name (two choice buttons),
// the address, the server name, the share name and the user name; OK (mrOk)
// and Cancel (mrCancel).
//
// OK ends the dialog only when the chosen way is filled in (a well-formed IP
// address, or a server name); otherwise the field at fault takes the focus.
// An accepted IP address becomes the package's last entered address
// (SetLastEnteredIP).
//
// Ownership: the form owns its controls.
// Thread: main thread.

#include "Graphics/FormKit.h"

// One of a group of exclusive choices on a dialog: a round mark and a caption.
// Checking one clears the others of the same Group on the form.
class TDialogRadioButton : public TDialogControl {
public:
    bool TabStop() const override { return true; }
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
    void Click() override;
    void KeyDown(uint16_t& key) override;
    void SetChecked(bool checked);

    std::string Caption;
    bool Checked = false;
    int32_t Group = 0;
};

enum class TAddressChoice { IpAddress, ServerName };

class TEnterIPForm : public TModalForm {
public:
    static constexpr int32_t ClientWidth = 300;
    static constexpr int32_t ClientHeight = 206;

    explicit TEnterIPForm(TComponent* owner);

    TDialogRadioButton* ByAddressButton() const { return m_ByAddress; }
    TDialogRadioButton* ByNameButton() const { return m_ByName; }
    TDialogEdit* IpAddressEdit() const { return m_IpAddress; }
    TDialogEdit* ServerNameEdit() const { return m_ServerName; }
    TDialogEdit* ShareNameEdit() const { return m_ShareName; }
    TDialogEdit* UserNameEdit() const { return m_UserName; }
    TDialogButton* OkButton() const { return m_OkButton; }
    TDialogButton* CancelButton() const { return m_CancelButton; }

    TAddressChoice AddressChoice() const;
    void SetAddressChoice(TAddressChoice choice);
    // The address the choice names: the IP address or the server name.
    std::string ChosenAddress() const;

protected:
    void DoShow() override;

private:
    void OkClick(TObject* sender);

    TDialogRadioButton* m_ByAddress;
    TDialogRadioButton* m_ByName;
    TDialogEdit* m_IpAddress;
    TDialogEdit* m_ServerName;
    TDialogEdit* m_ShareName;
    TDialogEdit* m_UserName;
    TDialogButton* m_OkButton;
    TDialogButton* m_CancelButton;
};
