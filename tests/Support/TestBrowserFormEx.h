#pragma once
// A browser program over the extended browser form, for its tests: the plain
// list panes, the allow-all state handler and the model the test hands in (as
// TTestBrowserForm), the program's favourite flush, and Calls recording the
// model's and the node's events as they reach the form (each then runs the
// form's own). Build with TForm::Create<TTestBrowserFormEx>(owner, options).
// Thread: main thread.

#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicFormEx.h"
#include "TestBrowserForm.h"

struct TTestBrowserExOptions {
    TTestBrowserOptions Base;
    // The bus name of the form's node; empty: the node's own.
    std::string NodeName = "";
};

class TTestBrowserFormEx : public TVirtualMusicFormEx {
public:
    TTestBrowserFormEx(TComponent* owner, TTestBrowserExOptions options);
    ~TTestBrowserFormEx() override;

    std::vector<std::string> Calls;
    // Set by the destructor's last step, so that a test sees the form go.
    bool* Destroyed = nullptr;
    // Also receives the favourite flushes, which the form's end makes.
    std::vector<std::string>* Log = nullptr;

    // ---- the form's state, for the tests ----
    const TDbId& LastPlayedFile() const { return m_LastPlayedFile; }
    using TVirtualMusicFormEx::AddToCopyQueue;
    using TVirtualMusicFormEx::ResetCopyQueue;
    void SetCopyTotal(int32_t total) { m_CopyTotal = total; }
    void SetCopyDone(int32_t done) { m_CopyDone = done; }

    // ---- the program's operations ----
    int32_t GetViewModeForRoot(int32_t kind) override { return kind >= 0 && kind < 6 ? kind : 0; }
    void LoadRootCategories(TMusicListViewEx*) override {}
    void InitializeRoot() override;
    bool CanStepOut() override { return false; }
    void FlushFavoriteUpdates() override;

    void CreateStateHandler(const TStateHandlerClass& handlerClass) override;
    void CreateListViewA(const TListPaneClass& listClass) override;
    void CreateListViewB(const TListPaneClass& listClass) override;
    void CreateIpcBus() override;
    void CreateIpcSource(const TIpcSourceClass& nodeClass) override;
    void CreatePlayer(const TPlayerClassRef& playerClass) override;

    // ---- recorded ----
    void ProcessDroppedItems(TObject* sender, const TStringArray& files,
                             const TStringArray& folders) override;
    void EntryChanged(TObject* sender) override;
    void GetDropHint(TObject* sender, std::string& hint) override;
    void CopyRunFinished(TObject* sender) override;
    void CancelDriveCopy(TObject* sender) override;
    void SyncFinished(TObject* sender) override;

private:
    void RefuseOpen(TObject* sender);

    TTestBrowserExOptions m_Options;
};
