#include "TestBrowserForm.h"

#include <stdexcept>

#include "Browser/Form/ViewImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Graphics/KivButton.h"
#include "Graphics/PopUpWarningForm.h"
#include "SharedIpc/KivIPC.h"

TTestBrowserForm::TTestBrowserForm(TComponent* owner, TTestBrowserOptions options)
    : TVirtualMusicForm(owner), m_Options(std::move(options)) {}

TTestBrowserForm::~TTestBrowserForm() {
    if (Destroyed)
        *Destroyed = true;
}

int32_t TTestBrowserForm::GetViewModeForRoot(int32_t kind) {
    return kind >= 0 && kind < 6 ? kind : 0;
}

void TTestBrowserForm::LoadRootCategories(TMusicListViewEx* list) {
    Calls.push_back(list == ListViewA() ? "LoadRootCategories A" : "LoadRootCategories B");
}

void TTestBrowserForm::InitializeRoot() {
    Calls.push_back("InitializeRoot");
    // Six root entries over the fake collection's views 1 and 2.
    for (int32_t i = 0; i < 6; ++i) {
        TDbId& entry = m_RootCategories[static_cast<size_t>(i)];
        entry.Make(i % 2 + 1, -1, -1, 0);
        entry.SetName("Root " + std::to_string(i));
    }
    if (m_Options.OnInitializeRoot)
        m_Options.OnInitializeRoot(*this);
}

void TTestBrowserForm::OnLastPlayedStarted(const TDbId& entry) {
    Calls.push_back("OnLastPlayedStarted " + std::to_string(entry.FileId));
}

void TTestBrowserForm::StartPlayingIfIdle() {
    Calls.push_back("StartPlayingIfIdle");
    if (m_Options.PlayOnOpen)
        TVirtualMusicForm::StartPlayingIfIdle();
}

void TTestBrowserForm::ApplyCommandLine(TCommandLineCall call) {
    Calls.push_back(call == TCommandLineCall::Direct ? "ApplyCommandLine Direct" : "ApplyCommandLine Timer");
    TVirtualMusicForm::ApplyCommandLine(call);
}

void TTestBrowserForm::ToggleViewMode(uint8_t mode) {
    Calls.push_back("ToggleViewMode " + std::to_string(mode));
    TVirtualMusicForm::ToggleViewMode(mode);
}

void TTestBrowserForm::ApplyDisplayMode(uint8_t mode) {
    Calls.push_back("ApplyDisplayMode " + std::to_string(mode));
    TVirtualMusicForm::ApplyDisplayMode(mode);
}

void TTestBrowserForm::StateChanged(TObject* sender, uint32_t oldStates, uint32_t newStates) {
    if (TStateHandler::StateEntered(oldStates, newStates, stWarning)) {
        Calls.push_back("Warning " + ColourWarningName());
        if (m_Options.OnWarning)
            m_Options.OnWarning(*this);
    }
    TVirtualMusicForm::StateChanged(sender, oldStates, newStates);
}

void TTestBrowserForm::ModelEventA(TObject* sender, const std::string& text, int percent) {
    Calls.push_back("ModelEventA");
    TVirtualMusicForm::ModelEventA(sender, text, percent);
}

void TTestBrowserForm::ModelEventB(TObject* sender) {
    Calls.push_back("ModelEventB");
    TVirtualMusicForm::ModelEventB(sender);
}

void TTestBrowserForm::DatabaseChanged(TObject* sender) {
    Calls.push_back("DatabaseChanged");
    TVirtualMusicForm::DatabaseChanged(sender);
}

void TTestBrowserForm::StopPlayer() {
    Calls.push_back("StopPlayer");
    TVirtualMusicForm::StopPlayer();
}

void TTestBrowserForm::CloseIpcSource() {
    Calls.push_back("CloseIpcSource");
    TVirtualMusicForm::CloseIpcSource();
}

void TTestBrowserForm::ChooseWarningButton(int button) {
    TPopUpWrngWindow* window = WarningWindow();
    if (!window || !window->Visible())
        return;
    Calls.push_back("Text " + window->Panel()->TextLabel->Caption());
    if (button == 1)
        window->Button1Click(nullptr, 0, 0, 0);
    else
        window->Button2Click(nullptr, 0, 0, 0);
}

void TTestBrowserForm::PostWarningChoice(int button) {
    m_PostedButton = button;
    MainImage()->PostCallback(static_cast<const void*>(this),
                              TKivCallbackMethod::Bind(this, &TTestBrowserForm::PostedChoice));
}

void TTestBrowserForm::PostedChoice() {
    ChooseWarningButton(m_PostedButton);
}

// ---- the factories: each records itself and names the program's class ----

void TTestBrowserForm::CreateViewImage(const TViewImageClass& imageClass) {
    Calls.push_back("CreateViewImage");
    TVirtualMusicForm::CreateViewImage(imageClass);
}
void TTestBrowserForm::CreateHackForm() {
    Calls.push_back("CreateHackForm");
    TVirtualMusicForm::CreateHackForm();
}
void TTestBrowserForm::CreateTriangleForm() {
    Calls.push_back("CreateTriangleForm");
    TVirtualMusicForm::CreateTriangleForm();
}
void TTestBrowserForm::CreateGraphicsManager() {
    Calls.push_back("CreateGraphicsManager");
    TVirtualMusicForm::CreateGraphicsManager();
}
void TTestBrowserForm::CreateStateHandler(const TStateHandlerClass&) {
    Calls.push_back("CreateStateHandler");
    TVirtualMusicForm::CreateStateHandler([] { return new TAllowAllStateHandler(); });
}
void TTestBrowserForm::CreateMainImage(const TMainImageClass& imageClass) {
    Calls.push_back("CreateMainImage");
    TVirtualMusicForm::CreateMainImage(imageClass);
}
void TTestBrowserForm::CreateImageDisplay() {
    Calls.push_back("CreateImageDisplay");
    TVirtualMusicForm::CreateImageDisplay();
}
void TTestBrowserForm::CreateViewBitmap() {
    Calls.push_back("CreateViewBitmap");
    TVirtualMusicForm::CreateViewBitmap();
}
void TTestBrowserForm::CreateViewPanel() {
    Calls.push_back("CreateViewPanel");
    TVirtualMusicForm::CreateViewPanel();
}
void TTestBrowserForm::CreateListViewA(const TListPaneClass&) {
    Calls.push_back("CreateListViewA");
    TVirtualMusicForm::CreateListViewA([](TKivObjects* objects) { return new TTestBrowserPane(objects); });
}
void TTestBrowserForm::CreateListViewB(const TListPaneClass&) {
    Calls.push_back("CreateListViewB");
    TVirtualMusicForm::CreateListViewB([](TKivObjects* objects) { return new TTestBrowserPane(objects); });
}
void TTestBrowserForm::CreateFooterBitmap() {
    Calls.push_back("CreateFooterBitmap");
    TVirtualMusicForm::CreateFooterBitmap();
}
void TTestBrowserForm::CreateIpcBus() {
    Calls.push_back("CreateIpcBus");
    TVirtualMusicForm::CreateIpcBus();
    if (m_Options.RefuseBus)
        Ipc()->OnOpen = TNotifyEvent::Bind(this, &TTestBrowserForm::RefuseOpen);
}
void TTestBrowserForm::CreateIpcSource(const TIpcSourceClass& nodeClass) {
    Calls.push_back("CreateIpcSource");
    TVirtualMusicForm::CreateIpcSource(nodeClass);
}
void TTestBrowserForm::CreatePlayer(const TPlayerClassRef&) {
    Calls.push_back("CreatePlayer");
    TVirtualMusicForm::CreatePlayer(m_Options.Player);
}

void TTestBrowserForm::RefuseOpen(TObject*) {
    throw std::runtime_error("the test refuses the bus");
}
