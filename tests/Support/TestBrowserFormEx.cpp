#include "TestBrowserFormEx.h"

#include <stdexcept>

#include "Browser/Form/FormQueues.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "SharedIpc/KivIPC.h"

TTestBrowserFormEx::TTestBrowserFormEx(TComponent* owner, TTestBrowserExOptions options)
    : TVirtualMusicFormEx(owner), m_Options(std::move(options)) {}

TTestBrowserFormEx::~TTestBrowserFormEx() {
    if (Destroyed)
        *Destroyed = true;
}

void TTestBrowserFormEx::InitializeRoot() {
    // Six root entries over the fake collection's views 1 and 2.
    for (int32_t i = 0; i < 6; ++i) {
        TDbId& entry = m_RootCategories[static_cast<size_t>(i)];
        entry.Make(i % 2 + 1, -1, -1, 0);
        entry.SetName("Root " + std::to_string(i));
    }
}

void TTestBrowserFormEx::FlushFavoriteUpdates() {
    const std::string call = "FlushFavoriteUpdates " + std::to_string(FavoriteUpdates().Count());
    Calls.push_back(call);
    if (Log)
        Log->push_back(call);
    FavoriteUpdates().Clear();
}

void TTestBrowserFormEx::CreateStateHandler(const TStateHandlerClass&) {
    TVirtualMusicFormEx::CreateStateHandler([] { return new TAllowAllStateHandler(); });
}

void TTestBrowserFormEx::CreateListViewA(const TListPaneClass&) {
    TVirtualMusicFormEx::CreateListViewA([](TKivObjects* objects) { return new TTestBrowserPane(objects); });
}

void TTestBrowserFormEx::CreateListViewB(const TListPaneClass&) {
    TVirtualMusicFormEx::CreateListViewB([](TKivObjects* objects) { return new TTestBrowserPane(objects); });
}

void TTestBrowserFormEx::CreateIpcBus() {
    TVirtualMusicFormEx::CreateIpcBus();
    if (m_Options.Base.RefuseBus)
        Ipc()->OnOpen = TNotifyEvent::Bind(this, &TTestBrowserFormEx::RefuseOpen);
}

void TTestBrowserFormEx::RefuseOpen(TObject*) {
    throw std::runtime_error("the test refuses the bus");
}

void TTestBrowserFormEx::CreateIpcSource(const TIpcSourceClass& nodeClass) {
    if (m_Options.NodeName.empty()) {
        TVirtualMusicFormEx::CreateIpcSource(nodeClass);
        return;
    }
    const std::string name = m_Options.NodeName;
    TVirtualMusicFormEx::CreateIpcSource(
        [name](TComponent* owner) { return TIpcPcGUISource::CreateNamed(owner, name); });
}

void TTestBrowserFormEx::CreatePlayer(const TPlayerClassRef&) {
    TVirtualMusicFormEx::CreatePlayer(m_Options.Base.Player);
}

void TTestBrowserFormEx::ProcessDroppedItems(TObject* sender, const TStringArray& files,
                                             const TStringArray& folders) {
    Calls.push_back("ProcessDroppedItems");
    TVirtualMusicFormEx::ProcessDroppedItems(sender, files, folders);
}

void TTestBrowserFormEx::EntryChanged(TObject* sender) {
    Calls.push_back("EntryChanged");
    TVirtualMusicFormEx::EntryChanged(sender);
}

void TTestBrowserFormEx::GetDropHint(TObject* sender, std::string& hint) {
    Calls.push_back("GetDropHint");
    TVirtualMusicFormEx::GetDropHint(sender, hint);
}

void TTestBrowserFormEx::CopyRunFinished(TObject* sender) {
    Calls.push_back("CopyRunFinished");
    TVirtualMusicFormEx::CopyRunFinished(sender);
}

void TTestBrowserFormEx::CancelDriveCopy(TObject* sender) {
    Calls.push_back("CancelDriveCopy");
    TVirtualMusicFormEx::CancelDriveCopy(sender);
}

void TTestBrowserFormEx::SyncFinished(TObject* sender) {
    Calls.push_back("SyncFinished");
    TVirtualMusicFormEx::SyncFinished(sender);
}
