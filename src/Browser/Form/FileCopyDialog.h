#pragma once
// Unit FileCopyDialog: the copy manager's progress dialog on the screen. The
// media library keeps the dialog as state and handlers (TFileCopyForm); this
// view keeps a TFileCopyWindow in step with that state and gives the user's
// Cancel and window close back to the form. A browser program installs it
// once with its main form (InstallFileCopyDialog) before the collection model
// makes its copy manager.
//
// Ownership: the view owns its window; the form owns the view. The main form
// must outlive every manager made after the installation.
// Thread: main thread.

#include <memory>

#include "Graphics/FileCopyWindow.h"
#include "MediaLibrary/FileCopyManager.h"

class TFileCopyDialog : public TObject, public IFileCopyFormView {
public:
    TFileCopyDialog(TFileCopyForm& form, TForm* mainForm);
    ~TFileCopyDialog() override;

    void FormChanged() override;
    TFileCopyWindow* Window() const { return m_Window; }

private:
    void CancelClick(TObject* sender);
    void CloseRequest(TObject* sender);

    TFileCopyForm& m_Form;
    TFileCopyWindow* m_Window = nullptr;  // owned
};

// Every copy manager made from now on shows its dialog over mainForm.
void InstallFileCopyDialog(TForm* mainForm);
// Back to dialogs kept as state alone.
void UninstallFileCopyDialog();
