#pragma once
// A browser program for the browser form's tests and benchmark: it supplies
// the form's abstract operations, names its own classes through the factories
// (a plain list pane, a state handler that allows every command, the model
// the test hands in) and records the calls a test looks for in Calls; the
// recorded operations then run the form's own.
//
// Knobs come in through TTestBrowserOptions at construction, since the form
// builds itself in Initialise. Build with TForm::Create<TTestBrowserForm>.
// Thread: main thread.

#include <functional>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Graphics/StateHandler.h"

// Every command acts in every state.
class TAllowAllStateHandler : public TStateHandler {
public:
    bool IsCommandMasked(uint32_t command) const override { return command != 0; }
};

class TTestBrowserHeader : public TMusicListHeader {
public:
    std::string GetViewName(uint8_t view) const override { return "View" + std::to_string(view); }
};

// The plain list pane of the tests.
class TTestBrowserPane : public TMusicListViewEx {
public:
    explicit TTestBrowserPane(TKivObjects* objects = nullptr) : TMusicListViewEx(objects) { CreateParts(); }
    TMusicListHeaderClass GetHeaderClass() const override {
        return [](TKivObjects*) -> TMusicListHeader* { return new TTestBrowserHeader(); };
    }
    TMusicListViewClass GetListClass() const override {
        return [](TKivObjects*) -> TMusicListView* { return new TMusicListView(); };
    }
    TMusicListFooterClass GetFooterClass() const override {
        return [](TKivObjects*) -> TMusicListFooter* { return new TMusicListFooter(); };
    }
};

class TTestBrowserForm;

struct TTestBrowserOptions {
    // The program's model; empty: none (the model refused to start).
    TPlayerClassRef Player = nullptr;
    int32_t AlbumsThreshold = -1;
    int32_t TitlesThreshold = -1;
    bool DefersStart = false;
    // The bus's opening (also the node's own at start-up) starts playing;
    // false: the start-playing step is only recorded, so that a test starts
    // from a form that has played nothing.
    bool PlayOnOpen = false;
    // The bus refuses to open (its open handler raises).
    bool RefuseBus = false;
    // Runs inside InitializeRoot (the middle of the construction).
    std::function<void(TTestBrowserForm& form)> OnInitializeRoot = nullptr;
    // Runs when the warning state is entered, before the warning's modal
    // loop (a test posts its choice from here).
    std::function<void(TTestBrowserForm& form)> OnWarning = nullptr;
};

class TTestBrowserForm : public TVirtualMusicForm {
public:
    TTestBrowserForm(TComponent* owner, TTestBrowserOptions options);
    ~TTestBrowserForm() override;

    std::vector<std::string> Calls;
    // Set by the destructor's last step, so that a test sees the form go.
    bool* Destroyed = nullptr;

    // ---- the form's state, for the tests ----
    bool DebugMode() const { return m_DebugMode; }
    bool AfterInstall() const { return m_AfterInstall; }
    bool PlayDebug() const { return m_PlayDebug; }
    const std::array<bool, 4>& PendingColourChange() const { return m_PendingColourChange; }
    uint8_t ColourWarningCode() const { return m_ColourWarningCode; }
    const std::string& ColourWarningName() const { return m_ColourWarningName; }
    void SetPendingFavourite(const TDbId& entry) { m_PendingFavourite = entry; }
    const TDbId& LastPlayedItem() const { return m_LastPlayedItem; }
    bool ResumedStart() const { return m_ResumedStart; }
    // Chooses the warning's button 1 (the first text) or 2 (the product name).
    void ChooseWarningButton(int button);
    // Posts ChooseWarningButton(button) to the main image's callback queue.
    void PostWarningChoice(int button);

    // ---- the program's operations ----
    int32_t GetViewModeForRoot(int32_t kind) override;
    void LoadRootCategories(TMusicListViewEx* list) override;
    void InitializeRoot() override;
    bool CanStepOut() override { return false; }
    bool DefersStartMessage() override { return m_Options.DefersStart; }
    int32_t GetLoadAlbumsThreshold() override { return m_Options.AlbumsThreshold; }
    int32_t GetLoadTitlesThreshold() override { return m_Options.TitlesThreshold; }
    void OnLastPlayedStarted(const TDbId& entry) override;
    void StartPlayingIfIdle() override;
    void ApplyCommandLine(TCommandLineCall call) override;
    void ToggleViewMode(uint8_t mode) override;
    void ApplyDisplayMode(uint8_t mode) override;
    void StateChanged(TObject* sender, uint32_t oldStates, uint32_t newStates) override;
    void ModelEventA(TObject* sender, const std::string& text, int percent) override;
    void ModelEventB(TObject* sender) override;
    void DatabaseChanged(TObject* sender) override;
    void StopPlayer() override;
    void CloseIpcSource() override;

    void CreateViewImage(const TViewImageClass& imageClass) override;
    void CreateHackForm() override;
    void CreateTriangleForm() override;
    void CreateGraphicsManager() override;
    void CreateStateHandler(const TStateHandlerClass& handlerClass) override;
    void CreateMainImage(const TMainImageClass& imageClass) override;
    void CreateImageDisplay() override;
    void CreateViewBitmap() override;
    void CreateViewPanel() override;
    void CreateListViewA(const TListPaneClass& listClass) override;
    void CreateListViewB(const TListPaneClass& listClass) override;
    void CreateFooterBitmap() override;
    void CreateIpcBus() override;
    void CreateIpcSource(const TIpcSourceClass& nodeClass) override;
    void CreatePlayer(const TPlayerClassRef& playerClass) override;

private:
    void RefuseOpen(TObject* sender);
    void PostedChoice();

    TTestBrowserOptions m_Options;
    int m_PostedButton = 0;
};
