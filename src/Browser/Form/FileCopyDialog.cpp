#include "Browser/Form/FileCopyDialog.h"

TFileCopyDialog::TFileCopyDialog(TFileCopyForm& form, TForm* mainForm) : m_Form(form) {
    m_Window = new TFileCopyWindow(nullptr, mainForm);
    m_Window->OnCancelClick = TNotifyEvent::Bind(this, &TFileCopyDialog::CancelClick);
    m_Window->OnCloseRequest = TNotifyEvent::Bind(this, &TFileCopyDialog::CloseRequest);
}

TFileCopyDialog::~TFileCopyDialog() {
    m_Window->OnCancelClick = nullptr;
    m_Window->OnCloseRequest = nullptr;
    TObject::Free(m_Window);
}

void TFileCopyDialog::FormChanged() {
    m_Window->SetCaption(m_Form.Caption);
    m_Window->ProgressLabel->SetCaption(m_Form.ProgressLabel);
    m_Window->PathStatusLabel->SetCaption(m_Form.PathStatusLabel);
    m_Window->ProgressBar->SetPosition(m_Form.ProgressBar);
    m_Window->SetVisible(m_Form.GetVisible());
}

void TFileCopyDialog::CancelClick(TObject*) {
    m_Form.CancelButtonClick();
}

void TFileCopyDialog::CloseRequest(TObject*) {
    m_Form.FormClose();
}

void InstallFileCopyDialog(TForm* mainForm) {
    SetFileCopyFormViewFactory([mainForm](TFileCopyForm& form) -> std::unique_ptr<IFileCopyFormView> {
        return std::make_unique<TFileCopyDialog>(form, mainForm);
    });
}

void UninstallFileCopyDialog() {
    SetFileCopyFormViewFactory(nullptr);
}
