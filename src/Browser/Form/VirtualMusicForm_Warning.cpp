// TVirtualMusicForm: the colour-limit notice of the model and the modal
// warning it shows per colour list that reached its limit.

#include <algorithm>
#include <array>

#include "Browser/Form/VirtualMusicForm.h"
#include "Graphics/KivButton.h"
#include "Graphics/PopUpWarningForm.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Format.h"

namespace {

struct TColourWarning {
    uint8_t Code;
    const char* Name;
};
// Red, green, yellow, blue: the model's flag order.
constexpr std::array<TColourWarning, 4> ColourWarnings{
    {{13, "Red"}, {14, "Green"}, {15, "Yellow"}, {16, "Blue"}}};

}  // namespace

void TVirtualMusicForm::ColourLimitNotice(void* sender) {
    // A notice while the warning of an earlier one is up is taken up when
    // that one has ended: the modal loop must not run inside itself.
    if (m_InColourNotice) {
        m_ColourNoticeAgain = true;
        return;
    }
    m_InColourNotice = true;
    try {
        do {
            m_ColourNoticeAgain = false;
            RunColourLimitNotice(sender);
        } while (m_ColourNoticeAgain && m_Player);
    } catch (...) {
        m_InColourNotice = false;
        throw;
    }
    m_InColourNotice = false;
    if (m_CloseAfterNotice) {
        m_CloseAfterNotice = false;
        PostCloseRequest();
    }
}

void TVirtualMusicForm::RunColourLimitNotice(void*) {
    if (!m_Player)
        return;
    // Each colour is warned once per notice, even when the model keeps its
    // flag set (a flag it does not clear would otherwise warn forever).
    std::array<bool, 4> warned{};
    for (;;) {
        size_t colour = ColourWarnings.size();
        for (size_t i = 0; i < ColourWarnings.size(); ++i)
            if (m_Player->ColorChangeFlags[i] != 0 && !warned[i]) {
                colour = i;
                break;
            }
        if (colour == ColourWarnings.size())
            break;
        warned[colour] = true;
        m_ColourWarningCode = ColourWarnings[colour].Code;
        m_ColourWarningName = ColourWarnings[colour].Name;
        ShowColourLimitWarning();
        if (!m_Player)
            return;
        m_Player->ColorChangeFlags[colour] = 0;
    }
    if (std::none_of(m_PendingColourChange.begin(), m_PendingColourChange.end(), [](bool b) { return b; }))
        return;
    for (size_t i = 0; i < m_PendingColourChange.size(); ++i)
        if (m_PendingColourChange[i])
            m_Player->UpdateChangeLog(static_cast<int32_t>(i + 1));
    m_Player->UpdateChangeLog(-1);
    m_PendingColourChange = {};
}

void TVirtualMusicForm::ShowColourLimitWarning() {
    const std::string colourName = m_ColourWarningName;
    // The window of the previous warning has closed; this one replaces it.
    if (m_WarningWindow) {
        TPopUpWrngWindow* old = m_WarningWindow;
        m_WarningWindow = nullptr;
        TObject::Free(old);
    }
    m_WarningWindow = TPopUpWrngWindow::CreateWindow(this, CreatePopUpWarningForm);
    m_WarningWindow->OnChoice = TNotifyEvent::Bind(this, &TVirtualMusicForm::WarningButtonChosen);
    m_WarningWindow->Panel()->Button1->SetActive(true);
    if (m_StateHandler)
        m_StateHandler->SetStates({stWarning}, false);
    m_WarningWindow->Panel()->Button1->SetBounds(m_WarningWindow->Panel()->Button1->Left(),
                                                 m_WarningWindow->Panel()->Button1->Top(), 35,
                                                 m_WarningWindow->Panel()->Button1->Height());
    m_WarningWindow->Panel()->Button2->SetBounds(m_WarningWindow->Panel()->Button2->Left(),
                                                 m_WarningWindow->Panel()->Button2->Top(), 100,
                                                 m_WarningWindow->Panel()->Button2->Height());
    const std::string product = GetProductName();
    std::string text = GetString(TTextId::ColourLimitText);
    try {
        text = Format(text, {colourName, product});
    } catch (const EConvertError&) {
        // A translation whose directives do not fit shows as it is.
    }
    m_WarningWindow->ShowWarning(GetString(TTextId::ColourLimitTitle), text,
                                 GetString(TTextId::ColourLimitKeep), product,
                                 TPopUpWrngWindow::TButton3::Hidden, TPopUpWrngWindow::TCheckbox::Hidden);
    m_WarningWindow->ShowModal();
    // The window has closed, whichever way.
    WarningClosed(m_WarningWindow);
}

void TVirtualMusicForm::WarningButtonChosen(TObject*) {
    if (!m_WarningWindow)
        return;
    if (m_ColourWarningCode >= 13 && m_ColourWarningCode <= 16) {
        if (m_WarningWindow->ChosenCaption() == GetProductName())
            m_PendingColourChange[static_cast<size_t>(m_ColourWarningCode - 13)] = true;
        m_WarningWindow->Close();
    }
}

void TVirtualMusicForm::WarningClosed(TObject*) {
    if (m_StateHandler && m_StateHandler->HasStates({stWarning}))
        m_StateHandler->ClearStates({stWarning});
    m_ColourWarningCode = 0;
    if (m_WarningWindow && m_WarningWindow->HookInstalled())
        Application().OnMessage = m_WarningWindow->SavedOnMessage();
}
