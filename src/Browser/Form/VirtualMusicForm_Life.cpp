// TVirtualMusicForm: construction in a fixed order through the factories,
// the start-up paths (normal, delayed by the initialisation timer, migration
// run) and the shut-down in order.

#include <cctype>
#include <cstring>

#include "Browser/Form/MusicViewPanel.h"
#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/ViewImage.h"
#include "Browser/Form/ViewModeStack.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFonts.h"
#include "Graphics/MusicHack.h"
#include "Graphics/PopUpWarningForm.h"
#include "Graphics/TriangleFormUnit.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivObjects.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/System/Debugger.h"
#include "Platform/Windowing/Windowing.h"
#include "SharedIpc/KivIPC.h"

namespace W = Platform::Windowing;

namespace {

TPlayerClass* g_Player = nullptr;
TMusicListViewEx* g_ListViewA = nullptr;
TMusicListViewEx* g_ListViewB = nullptr;

// Where the runtime keeps the browser's triangle tab between runs.
constexpr const char* TriangleStateKey = "\\Software\\Arvelon\\KivPlayer\\Web";
constexpr const char* TriangleStateValue = "TriangleState";

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TDbId RootId() {
    TDbId id;
    id.Clear();
    return id;
}

}  // namespace

TPlayerClass* BrowserPlayer() {
    return g_Player;
}
TMusicListViewEx* BrowserListViewA() {
    return g_ListViewA;
}
TMusicListViewEx* BrowserListViewB() {
    return g_ListViewB;
}

TVirtualMusicForm::TVirtualMusicForm(TComponent* owner) : TForm(owner) {
    for (TDbId& entry : m_RootCategories) entry.Clear();
    m_SelectTarget.Clear();
    m_SecondTarget.Clear();
    m_CurrentPosition.Clear();
    m_CurrentGroup.Clear();
    m_LastPlayedItem.Clear();
    m_LastPlayedFile.Clear();
    m_PendingFavourite.Clear();
}

void TVirtualMusicForm::Initialise() {
    // 1-3: flags, working lists, command-line switches.
    m_PendingColourChange = {};
    Application().ShowMainForm = false;
    m_FreshStart = true;
    m_ResumedStart = false;
    m_StartFlag = true;
    m_LastPlayedItem.Clear();
    m_StartRootOverride = -1;
    m_PlayingItemKey = -1;
    for (const std::string& param : Application().Params()) {
        const std::string word = UpperCase(param);
        if (word == "DEBUG")
            m_DebugMode = true;
        else if (word == "AFTERINSTALL")
            m_AfterInstall = true;
        else if (word == "PLAYDEBUG")
            m_PlayDebug = true;
    }

    // 5-6: targets; the navigator hears of the progress only when it is
    // there now.
    SetSelectTarget(RootId());
    m_SecondTarget.Clear();
    m_MenuRequest = false;
    m_Navigator = W::Backend().FindWindow("TNavigatorForm", "Navigator");
    NotifyNavigator(0);

    // 7-9: hidden, no task-bar button; look and presentation.
    Hide();
    Application().SetMainForm(this);
    Application().SetToolWindow(true);
    SetColor(GetBackgroundColor());
    SetBounds(0, 0, 0, 0);
    m_PresentationMode = IsTVMode() ? 1 : 0;
    m_AspectRatio = GetAspectRatio();

    // 10-13: the components, in the order the browser programs rely on.
    m_ViewModeStack = new TMusicViewModeStack();
    m_MainObjects = new TKivObjects(this);
    m_ViewObjects = new TKivObjects(this);
    CreateGraphicsManager();
    CreateStateHandler(TStateHandlerClass());
    CreateHackForm();
    CreateViewImage(TViewImageClass());
    CreateTriangleForm();
    CreateViewBitmap();
    m_Darkness = 255;
    int32_t darkness = 0;
    if (TKivLinkMediaRegistry().ReadValue(24, darkness))
        m_TimeoutDarkness = darkness;
    CreateMainImage(TMainImageClass());
    CreateImageDisplay();
    CreateViewPanel();
    CreateListViewA(TListPaneClass());
    CreateListViewB(TListPaneClass());
    CreateFooterBitmap();

    // 14: the tree.
    InsertChildWindow(m_MainImage);
    m_MainImage->SetBitmap(m_ImageDisplay);
    m_ViewPanel->SetParent(m_ImageDisplay);
    m_FooterBitmap->SetParent(m_ImageDisplay);
    m_ListViewA->SetParent(m_ViewPanel);
    m_ListViewB->SetParent(m_ViewPanel);
    InsertChildWindow(m_ViewImage);
    m_ViewImage->SetBitmap(m_ViewBitmap);

    // 15-16: positions, the bus, its node and the model.
    m_PlayingIndex = -1;
    m_CurrentPosition.Clear();
    m_CurrentGroup.Clear();
    m_WorkEntriesA.Clear();
    m_WorkEntriesB.Clear();
    m_LastPlayedFile.Clear();
    m_PendingFavourite.Clear();
    m_KeysEnabled = false;
    m_Initialised = false;
    m_Closing = false;
    m_PendingIndex = -1;
    NotifyNavigator(1);
    CreateIpcBus();
    CreateIpcSource(TIpcSourceClass());
    NotifyNavigator(2);
    CreatePlayer(TPlayerClassRef());

    // 17: a migration run only tells the migration window and ends.
    const std::vector<std::string>& params = Application().Params();
    if (params.size() == 1 && params[0] == "DBMigration") {
        try {
            W::TDesktopWindow migration =
                W::Backend().FindWindow("TKivMigrationWindow", "KivMigrationWindow");
            if (migration)
                W::Backend().PostWindowMessage(migration, WM_MIGRATIONPROGRESS, 0, 100);
        } catch (...) {
        }
        Application().Terminate();
        return;
    }

    // 18-20: the triangle tab where it was, the application's handlers, the root.
    NotifyNavigator(3);
    TTriangleState saved;
    if (ReadTriangleState(TriangleStateKey, TriangleStateValue, saved)) {
        // The stored position is the tab's centre.
        m_TriangleForm->SetBounds(0, saved.Top - saved.Length / 2, saved.Width, saved.Length);
        m_TriangleForm->ApplyState(
            TTriangleState{saved.State, saved.Top - saved.Length / 2, saved.Length, saved.Width});
    }
    Application().OnMessage = TApplicationMessageEvent::Bind(this, &TVirtualMusicForm::AppMessageHook);
    Application().OnActivate = TNotifyEvent::Bind(this, &TVirtualMusicForm::AppActivated);
    Application().OnDeactivate = TNotifyEvent::Bind(this, &TVirtualMusicForm::AppDeactivated);
    InitializeRoot();

    // 21-22: the start root and what the lists show.
    m_LastPlayedItem = GetLastPlayed();
    int32_t root;
    if (m_LastPlayedItem.IsRoot()) {
        root = m_PresentationMode == 1 ? 5 : GetStartRootIndex();
    } else {
        root = GetRootIndexOfEntry(m_LastPlayedItem);
        m_ResumedStart = true;
        m_FreshStart = false;
    }
    InitPlayingItemKey();
    if (m_StartRootOverride != -1)
        root = GetViewModeForRoot(m_StartRootOverride);
    auto rootEntry = [&](int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(m_RootCategories.size())
                   ? m_RootCategories[static_cast<size_t>(index)]
                   : RootId();
    };
    if (root == 5 && m_PlayingItemKey != -1)
        SetSelectTarget(rootEntry(GetViewModeForRoot(m_PlayingItemKey % 128)));
    else
        SetSelectTarget(rootEntry(root));
    m_ListViewA->List()->ContentDbId = rootEntry(root);
    LoadRootCategories(m_ListViewA);
    LoadRootCategories(m_ListViewB);
    SelectRootCategory(root);
    AfterCreateHook(m_ListViewA);
    RememberForegroundWindow(TForegroundTake::Take);

    // 23: shown.
    Show();
    m_HackForm->Show();
    Application().ShowMainForm = true;
    ApplyDisplayMode(0);
    SetPresentationMode(m_PresentationMode);
    ActivateForm();
    if (Window())
        Window()->Update();
    m_Shown = true;
    ProcessCommandLine();
    UpdateCursor();

    // 24: start at once, or play the last file first and start later.
    const TDbId& listRoot = m_ListViewA->List()->ContentDbId;
    bool startMessage = true;
    if (listRoot.ViewId != RootEntriesViewId && m_Player) {
        TDbId view;
        view.Clear();
        view.ViewId = listRoot.ViewId;
        TDbIdList groups;
        m_Player->GetChildren(view, groups);
        const int32_t groupCount = groups.Count();
        const int32_t albums = GetLoadAlbumsThreshold();
        const int32_t titles = GetLoadTitlesThreshold();
        const int32_t groupEntries = GetItemGroupCount(m_LastPlayedItem);
        if ((groupCount > albums || groupEntries > titles) && !(albums == -1 && titles == -1)) {
            DWriteLn("Performance TVirtualMusicForm.Create added InitializationTimer");
            if (m_LastPlayedItem.IsFile()) {
                DWriteLn("Performance Starting the last played track before loading the albums");
                m_Player->PlayEntry(m_LastPlayedItem);
                OnLastPlayedStarted(m_LastPlayedItem);
            }
            m_MainImage->GetTimer()->Add(
                m_MainObjects, static_cast<int64_t>(GetTickCount64()) + InitializationDelayMs,
                TKivTimerEvent::Bind(this, &TVirtualMusicForm::InitializationTimer), InitializationTimerTag);
            startMessage = false;
        }
    }
    if (startMessage && !DefersStartMessage())
        Platform::PostMessage(Handle(), WM_BROWSERSTART, 0, 0);

    // 25.
    NotifyNavigator(4);
    m_StartFlag = false;
}

void TVirtualMusicForm::NotifyNavigator(uint32_t step) {
    if (m_Navigator)
        W::Backend().PostWindowMessage(m_Navigator, WM_NAVIGATORPROGRESS, step, 0);
}

void TVirtualMusicForm::InitializationTimer(TObject*, int64_t, intptr_t tag) {
    DWriteLn("Performance TVirtualMusicForm.InitializationTimer Posting intialization message");
    Platform::PostMessage(Handle(), WM_BROWSERSTART, 0, tag);
}

void TVirtualMusicForm::WndProc(Platform::TMessage& message, bool& handled) {
    if (message.Msg == WM_BROWSERSTART) {
        handled = true;
        m_Initialised = true;
        ApplyCommandLine(message.LParam == InitializationTimerTag ? TCommandLineCall::Timer
                                                                  : TCommandLineCall::Direct);
        return;
    }
    if (message.Msg == W::WM_CLOSE && m_InColourNotice) {
        // The notice's warning is still on the stack: close once it is done.
        handled = true;
        m_CloseAfterNotice = true;
        return;
    }
    TForm::WndProc(message, handled);
}

void TVirtualMusicForm::AfterConstruction() {
    if (m_HackForm)
        m_HackForm->SetActivateTarget(this);
    m_KeysEnabled = true;
    RefreshListModeSetting();
    m_Ipc->Open(false);
    if (!m_Ipc->GetActive()) {
        // Without the bus the browser is nobody's source: say so and end.
        DWriteLn(this, "The bus group %s cannot be opened; the program ends", {m_Ipc->GetGroupName()});
        Application().ExitCode = 1;
        Application().Terminate();
        return;
    }
    if (ProductType() != 1 && !m_IpcSource->GetOpened())
        m_IpcSource->Open();
    std::array<uint8_t, EdgeWindowsSize> edges{};
    m_IpcSource->GetEdgeWindows(edges);
    TRect margins{};
    static_assert(sizeof margins == EdgeWindowsSize);
    std::memcpy(&margins, edges.data(), sizeof margins);
    SetMargins(margins);
    TForm::AfterConstruction();
}

// ---- factories ----

void TVirtualMusicForm::CreateViewImage(const TViewImageClass& imageClass) {
    m_ViewImage = imageClass ? imageClass(nullptr) : new TViewImage(nullptr);
    m_ViewImage->SetColor(Color());
    m_ViewImage->SetDefaultCursor(1);
    m_ViewImage->SetBounds(0, 0, 0, 0);
    m_ViewImage->AddLayoutNotify(m_ViewObjects, nullptr,
                                 TLayoutNotifyEvent::Bind(this, &TVirtualMusicForm::ViewLayoutChanged));
}

void TVirtualMusicForm::ViewLayoutChanged(void*, bool changing) {
    if (!changing)
        CenterViewBitmap();
}

void TVirtualMusicForm::CreateHackForm() {
    m_HackForm = new TMusicHackForm(nullptr);
    m_HackForm->SetColor(Color());
    m_HackForm->SetBounds(0, 0, 0, 0);
}

void TVirtualMusicForm::CreateTriangleForm() {
    m_TriangleForm = new TTriangleForm(nullptr);
    m_TriangleForm->ApplyState(TTriangleState{});
    m_TriangleForm->SetBounds(0, 0, 0, 0);
    if (m_HackForm && m_HackForm->Window())
        m_TriangleForm->SetOwnerWindow(m_HackForm->Window()->DesktopWindow());
    m_TriangleForm->SetSnapToEdge(true);
    m_TriangleForm->OnClick = TNotifyEvent::Bind(this, &TVirtualMusicForm::TriangleActivated);
    m_TriangleForm->OnHidden = TNotifyEvent::Bind(this, &TVirtualMusicForm::TriangleHidden);
    m_TriangleForm->OnShown = TNotifyEvent::Bind(this, &TVirtualMusicForm::TriangleShown);
    m_TriangleForm->OnMoved = TNotifyEvent::Bind(this, &TVirtualMusicForm::TriangleMoved);
    m_TriangleForm->OnClosed = TNotifyEvent::Bind(this, &TVirtualMusicForm::TriangleClosed);
}

void TVirtualMusicForm::CreateGraphicsManager() {
    m_GraphicsManager = TGraphicsManager::Create(nullptr);
    m_GraphicsManager->SetMode(m_PresentationMode);
}

void TVirtualMusicForm::CreateStateHandler(const TStateHandlerClass& handlerClass) {
    m_StateHandler = handlerClass ? handlerClass() : new TStateHandler();
    m_StateHandler->OnChange = TStateChangeEvent::Bind(this, &TVirtualMusicForm::StateChanged);
}

void TVirtualMusicForm::CreateMainImage(const TMainImageClass& imageClass) {
    m_MainImage = imageClass ? imageClass(nullptr) : new TMusicImage(nullptr);
    m_MainImage->SetColor(Color());
    m_MainImage->SetDefaultCursor(1);
    m_MainImage->OnMouseInside = TNotifyEvent::Bind(this, &TVirtualMusicForm::MainImageMouseInside);
    m_MainImage->OnMouseOutside = TNotifyEvent::Bind(this, &TVirtualMusicForm::MainImageMouseOutside);
    m_MainImage->OnClick = TNotifyEvent::Bind(this, &TVirtualMusicForm::MainImageClick);
}

void TVirtualMusicForm::MainImageMouseInside(TObject*) {
    if (m_KeysEnabled && m_DisplayMode == 1)
        ScheduleIdleCheck();
}

void TVirtualMusicForm::MainImageMouseOutside(TObject*) {
    if (m_KeysEnabled)
        CancelIdleCheck();
}

void TVirtualMusicForm::MainImageClick(TObject*) {
    if (m_KeysEnabled)
        CancelIdleCheck();
}

namespace {

// The look of the two host windows' roots: the display sets of the manager.
void SetUpRoot(TKivBitmap* root, TGraphicsManager* manager, uint32_t colour) {
    root->SetCursor(1);
    root->SetTransparent(true);
    root->SetColors(manager->GetDisplayColors().get());
    root->SetFonts(manager->GetDisplayFonts().get());
    root->SetBitmaps(manager->GetIcons().get());
    root->SetColor(colour);
    root->SetBounds(0, 0, 800, 600);
}

}  // namespace

void TVirtualMusicForm::CreateImageDisplay() {
    m_ImageDisplay = new TImageDisplay(m_MainObjects);
    SetUpRoot(m_ImageDisplay, m_GraphicsManager, Color());
}

void TVirtualMusicForm::CreateViewBitmap() {
    m_ViewBitmap = new TKivBitmap(m_ViewObjects);
    SetUpRoot(m_ViewBitmap, m_GraphicsManager, Color());
}

void TVirtualMusicForm::CreateViewPanel() {
    m_ViewPanel = new TMusicViewPanel(m_MainObjects);
    m_ViewPanel->SetTransparent(true);
    m_ViewPanel->SetAlign(4, 4);
}

TMusicListViewEx* TVirtualMusicForm::MakePane(const TListPaneClass& listClass, const char* factory) {
    // The base form has no list class of its own: the program names it.
    if (!listClass)
        throw EKivFatal(std::string("TVirtualMusicForm.") + factory + ": no list class");
    TMusicListViewEx* pane = listClass(m_MainObjects);
    pane->OnGetColourListName =
        TMusicListView::TColourListNameEvent::Bind(this, &TVirtualMusicForm::GetColourListName);
    pane->SetBounds(0, 0, 200, pane->Height());
    pane->SetPresent(m_PresentationMode == 1);
    pane->SetFonts(m_GraphicsManager->GetItemFonts().get());
    return pane;
}

void TVirtualMusicForm::CreateListViewA(const TListPaneClass& listClass) {
    m_ListViewA = MakePane(listClass, "CreateListViewA");
    g_ListViewA = m_ListViewA;
    BindPaneEvents(m_ListViewA, true);
}

void TVirtualMusicForm::CreateListViewB(const TListPaneClass& listClass) {
    m_ListViewB = MakePane(listClass, "CreateListViewB");
    g_ListViewB = m_ListViewB;
    BindPaneEvents(m_ListViewB, false);
}

void TVirtualMusicForm::CreateFooterBitmap() {
    m_FooterBitmap = new TKivBitmap(m_MainObjects);
    m_FooterBitmap->SetTransparent(true);
    m_FooterBitmap->SetAlign(0, 3);
}

void TVirtualMusicForm::CreateIpcBus() {
    m_Ipc = new TKivIpc(nullptr);
    m_Ipc->SetGroupName(BrowserBusGroup);
}

void TVirtualMusicForm::CreateIpcSource(const TIpcSourceClass& nodeClass) {
    m_IpcSource = nodeClass ? nodeClass(this) : new TIpcPcGUISource(this);
    BindIpcSource();
    m_IpcSource->SetIpc(m_Ipc);
}

void TVirtualMusicForm::BindIpcSource() {
    TIpcPcGUISource& node = *m_IpcSource;
    using TKey = TIpcSourceKeyEvent;
    node.TCustomNode::OnClose = TNotifyEvent::Bind(this, &TVirtualMusicForm::IpcClose);
    node.TCustomNode::OnDestroy = TNotifyEvent::Bind(this, &TVirtualMusicForm::IpcDestroy);
    node.TCustomNode::OnKeyDown = TKivNodeKeyEvent::Bind(this, &TVirtualMusicForm::IpcKeyDown);
    node.TCustomNode::OnKeyUp = TKivNodeKeyEvent::Bind(this, &TVirtualMusicForm::IpcKeyUp);
    node.TCustomNode::OnKeyPress = TKivNodeKeyEvent::Bind(this, &TVirtualMusicForm::IpcKeyPress);
    node.TCustomNode::OnKeyDeadPress = TKivNodeKeyEvent::Bind(this, &TVirtualMusicForm::IpcKeyDeadPress);
    node.OnReactivate = TIpcSourceReactivateEvent::Bind(this, &TVirtualMusicForm::IpcReactivate);
    node.OnHide = TIpcSourceHideEvent::Bind(this, &TVirtualMusicForm::IpcHide);
    node.OnStepUp = TKey::Bind(this, &TVirtualMusicForm::IpcStepUp);
    node.OnStepDown = TKey::Bind(this, &TVirtualMusicForm::IpcStepDown);
    node.OnWind = TKey::Bind(this, &TVirtualMusicForm::IpcWind);
    node.OnRewind = TKey::Bind(this, &TVirtualMusicForm::IpcRewind);
    node.OnStop = TKey::Bind(this, &TVirtualMusicForm::IpcStop);
    node.OnExit = TKey::Bind(this, &TVirtualMusicForm::IpcExit);
    node.OnRandom = TKey::Bind(this, &TVirtualMusicForm::IpcRandom);
    node.OnRepeat = TKey::Bind(this, &TVirtualMusicForm::IpcRepeat);
    node.OnInfo = TIpcKeyInfoEvent::Bind(this, &TVirtualMusicForm::IpcInfo);
    node.OnGo = TKey::Bind(this, &TVirtualMusicForm::IpcPlay);
    node.OnPlay = TKey::Bind(this, &TVirtualMusicForm::IpcPlay);
    node.OnDigit = TKey::Bind(this, &TVirtualMusicForm::IpcDigit);
    node.OnMenu = TKey::Bind(this, &TVirtualMusicForm::DoMenu);
    node.OnControlBlue = TKey::Bind(this, &TVirtualMusicForm::IpcBlue);
    node.OnControlGreen = TKey::Bind(this, &TVirtualMusicForm::IpcGreen);
    node.OnControlRed = TKey::Bind(this, &TVirtualMusicForm::IpcRed);
    node.OnControlYellow = TKey::Bind(this, &TVirtualMusicForm::IpcYellow);
    node.OnGuideOpened = TNotifyEvent::Bind(this, &TVirtualMusicForm::GuideOpened);
    node.OnGuideClosed = TNotifyEvent::Bind(this, &TVirtualMusicForm::GuideClosed);
    node.OnConfigOpened = TNotifyEvent::Bind(this, &TVirtualMusicForm::ConfigWindowOpened);
    node.OnConfigClosed = TNotifyEvent::Bind(this, &TVirtualMusicForm::ConfigWindowClosed);
    node.OnConfigurationChanged = TNotifyEvent::Bind(this, &TVirtualMusicForm::ConfigurationChanged);
    node.OnGuiChanged = TNotifyEvent::Bind(this, &TVirtualMusicForm::GuiStateChanged);
    node.OnNavigatorClosed = TNotifyEvent::Bind(this, &TVirtualMusicForm::NavigatorClosed);
    node.OnAudioVideo = TIpcPayloadEvent::Bind(this, &TVirtualMusicForm::IpcAudioVideo);
    node.OnOverScanChanged = TIpcPayloadEvent::Bind(this, &TVirtualMusicForm::IpcOverScanChanged);
    node.OnMusicDatabaseUpdateRequest =
        TIpcPayloadEvent::Bind(this, &TVirtualMusicForm::DatabaseUpdateRequested);
    node.OnDeactivateSound = TNotifyEvent::Bind(this, &TVirtualMusicForm::IpcDeactivateSound);
    node.OnBrowserDestroyed = TIpcClientIdEvent::Bind(this, &TVirtualMusicForm::IpcSiblingSource);
    node.OnDisplayTimeout = TIpcDisplayTimeoutEvent::Bind(this, &TVirtualMusicForm::IpcDisplayTimeout);
    node.TCustomNode::OnOpen = TNotifyEvent::Bind(this, &TVirtualMusicForm::IpcOpen);
    node.OnPause = TKey::Bind(this, &TVirtualMusicForm::IpcPause);
    node.OnMinimize = TNotifyEvent::Bind(this, &TVirtualMusicForm::DoMinimize);
    node.OnSwitchDisplayOutput = TIpcByteEvent::Bind(this, &TVirtualMusicForm::SwitchDisplayOutput);
}

void TVirtualMusicForm::UnbindIpcSource() {
    TIpcPcGUISource& node = *m_IpcSource;
    node.TCustomNode::OnClose = nullptr;
    node.TCustomNode::OnDestroy = nullptr;
    node.TCustomNode::OnKeyDown = nullptr;
    node.TCustomNode::OnKeyUp = nullptr;
    node.TCustomNode::OnKeyPress = nullptr;
    node.TCustomNode::OnKeyDeadPress = nullptr;
    node.OnReactivate = nullptr;
    node.OnHide = nullptr;
    node.OnStepUp = nullptr;
    node.OnStepDown = nullptr;
    node.OnWind = nullptr;
    node.OnRewind = nullptr;
    node.OnStop = nullptr;
    node.OnExit = nullptr;
    node.OnRandom = nullptr;
    node.OnRepeat = nullptr;
    node.OnInfo = nullptr;
    node.OnGo = nullptr;
    node.OnPlay = nullptr;
    node.OnDigit = nullptr;
    node.OnMenu = nullptr;
    node.OnControlBlue = nullptr;
    node.OnControlGreen = nullptr;
    node.OnControlRed = nullptr;
    node.OnControlYellow = nullptr;
    node.OnGuideOpened = nullptr;
    node.OnGuideClosed = nullptr;
    node.OnConfigOpened = nullptr;
    node.OnConfigClosed = nullptr;
    node.OnConfigurationChanged = nullptr;
    node.OnGuiChanged = nullptr;
    node.OnNavigatorClosed = nullptr;
    node.OnAudioVideo = nullptr;
    node.OnOverScanChanged = nullptr;
    node.OnMusicDatabaseUpdateRequest = nullptr;
    node.OnDeactivateSound = nullptr;
    node.OnBrowserDestroyed = nullptr;
    node.OnDisplayTimeout = nullptr;
    node.TCustomNode::OnOpen = nullptr;
    node.OnPause = nullptr;
    node.OnMinimize = nullptr;
    node.OnSwitchDisplayOutput = nullptr;
}

void TVirtualMusicForm::CreatePlayer(const TPlayerClassRef& playerClass) {
    m_Player = playerClass ? playerClass(this) : nullptr;
    if (!m_Player)
        return;
    g_Player = m_Player;
    BindPlayer();
}

void TVirtualMusicForm::BindPlayer() {
    TPlayerClass& player = *m_Player;
    player.OnColorListsChanged = TColorListsChangedEvent::Bind(this, &TVirtualMusicForm::ColourLimitNotice);
    player.OnDatabaseEvent1 = TDatabaseProgressEvent::Bind(this, &TVirtualMusicForm::ModelEventA);
    player.OnDatabaseEvent2 = TNotifyEvent::Bind(this, &TVirtualMusicForm::ModelEventB);
    player.OnDeviceFavoritesChanged = TNotifyEvent::Bind(this, &TVirtualMusicForm::DatabaseChanged);
    player.OnFavoriteEntriesRemoved = TNotifyEvent::Bind(this, &TVirtualMusicForm::DatabaseChanged);
}

void TVirtualMusicForm::UnbindPlayer() {
    TPlayerClass& player = *m_Player;
    player.OnColorListsChanged = nullptr;
    player.OnDatabaseEvent1 = nullptr;
    player.OnDatabaseEvent2 = nullptr;
    player.OnDeviceFavoritesChanged = nullptr;
    player.OnFavoriteEntriesRemoved = nullptr;
}

// ---- operations of the form's life ----

void TVirtualMusicForm::GetColourListName(int32_t groupId, std::string& name) {
    name.clear();
    if (!m_Player)
        return;
    TDbId list;
    list.Clear();
    list.ViewId = FavouritesViewId;
    list.GroupId = groupId;
    m_Player->GetName(list, name);
}

void TVirtualMusicForm::StopPlayer() {
    if (!m_Player)
        return;
    UnbindPlayer();
    m_Player->StopSearch();
}

void TVirtualMusicForm::CloseIpcSource() {
    if (!m_IpcSource)
        return;
    UnbindIpcSource();
    m_IpcSource->Close();
}

void TVirtualMusicForm::ApplyCommandLine(TCommandLineCall) {
    if (m_IpcSource && m_IpcSource->GetDisplayTimeout().Active == 1)
        SetDarkness(static_cast<uint8_t>(m_TimeoutDarkness));
    // Exact case: these are the words the navigator passes; any other word
    // is none of the form's business.
    for (const std::string& param : Application().Params()) {
        if (param == "fullscreen") {
            ToggleViewMode(GetFullscreenViewMode());
            SetDisplayMode(2);
        } else if (param == "list" || param == "edit") {
            SetDisplayMode(2);
        }
    }
    if (m_DisplayMode == 0 && Platform::IsDebuggerPresent())
        SetDisplayMode(2);
}

void TVirtualMusicForm::SetMargins(const TRect& rect) {
    if (rect == m_Margins)
        return;
    m_Margins = m_PresentationMode == 1 ? rect : TRect{};
    if (m_KeysEnabled)
        LayoutForm();
    if (m_MainImage)
        m_MainImage->Invalidate();
}

void TVirtualMusicForm::SaveLastPosition(const TDbId& entry) {
    if (!m_Player)
        return;
    m_Player->CurrentEntry = entry;
    m_Player->SaveLastPlayed();
}

TDbId TVirtualMusicForm::GetLastPlayed() {
    if (m_LastPlayedFile.IsFile())
        return m_LastPlayedFile;
    TDbId entry;
    entry.Clear();
    if (m_Player) {
        m_Player->LoadLastPlayed();
        m_Player->GetCurrentEntry(entry);
    }
    return entry;
}

void TVirtualMusicForm::InitPlayingItemKey() {
    if (m_PlayingItemKey == -1 && m_LastPlayedItem.IsFile())
        m_PlayingItemKey = m_LastPlayedItem.ViewId;
}

int32_t TVirtualMusicForm::GetItemGroupCount(const TDbId& entry) {
    if (!entry.IsFile() || !m_Player)
        return 0;
    TDbId group = entry;
    group.FileId = -1;
    return m_Player->GetGroupFileCount(group);
}

// ---- the form's close request ----

void TVirtualMusicForm::PostCloseRequest() {
    Platform::PostMessage(Handle(), W::WM_CLOSE, 0, 0);
}

// ---- shut-down ----

void TVirtualMusicForm::DoClose(TCloseAction& action) {
    if (m_Closing)
        return;
    m_Closing = true;
    if (m_Player)
        SaveLastPosition(m_CurrentPosition);
    if (m_KeysEnabled) {
        ResetViewsForClose();
        RefreshHover();
    }
    StopPlayer();
    CloseIpcSource();
    action = TCloseAction::Free;
    TForm::DoClose(action);
    if (action != TCloseAction::Free)
        return;
    if (m_TriangleForm) {
        // The stored position is the tab's centre, as the start reads it.
        TTriangleState state = m_TriangleForm->State();
        state.Top += state.Length / 2;
        WriteTriangleState(TriangleStateKey, TriangleStateValue, state);
    }
    m_KeysEnabled = false;
    m_Shown = false;
    if (Window())
        Window()->ClearRegion();
    HideWithoutActivation();
}

void TVirtualMusicForm::BeforeDestruction() {
    DWriteLn("[DEFECT] TVirtualMusicForm.BeforeDestruction");
    m_KeysEnabled = false;
    m_Shown = false;
    m_Closing = true;
    // A warning still up gives the application's hook back before the
    // form's own handlers are taken off.
    FreeAndNil(m_WarningWindow);
    if (Application().OnMessage == TApplicationMessageEvent::Bind(this, &TVirtualMusicForm::AppMessageHook))
        Application().OnMessage = nullptr;
    if (Application().OnActivate == TNotifyEvent::Bind(this, &TVirtualMusicForm::AppActivated))
        Application().OnActivate = nullptr;
    if (Application().OnDeactivate == TNotifyEvent::Bind(this, &TVirtualMusicForm::AppDeactivated))
        Application().OnDeactivate = nullptr;
    if (m_Player) {
        if (!m_PendingFavourite.IsRoot()) {
            // Only a list the model reports as empty is discarded: a failed
            // query says nothing about its entries.
            TDbIdList children;
            if (m_Player->GetChildren(m_PendingFavourite, children) && children.Count() == 0) {
                TDbIdList doomed;
                doomed.Add(m_PendingFavourite);
                m_Player->RemoveFavoriteEntries(doomed);
            }
            m_PendingFavourite.Clear();
        }
        m_Player->CloseDatabase();
    }
    if (m_ListViewA)
        m_ListViewA->List()->Clear();
    if (m_ListViewB)
        m_ListViewB->List()->Clear();
    TForm::BeforeDestruction();
}

TVirtualMusicForm::~TVirtualMusicForm() {
    DWriteLn("[DEFECT] TVirtualMusicForm Destroy");
    FreeAndNil(m_HackForm);
    FreeAndNil(m_TriangleForm);
    if (m_ViewImage)
        m_ViewImage->SetBitmap(nullptr);
    FreeAndNil(m_ViewObjects);
    m_ViewBitmap = nullptr;
    FreeAndNil(m_ViewImage);

    DWriteLn("[DEFECT] Before Player Destroy");
    FreeAndNil(m_Player);
    g_Player = nullptr;

    if (m_Ipc) {
        try {
            m_Ipc->Close();
        } catch (...) {
        }
    }
    FreeAndNil(m_Ipc);
    if (m_MainImage)
        m_MainImage->SetBitmap(nullptr);
    FreeAndNil(m_MainObjects);
    m_ImageDisplay = nullptr;
    m_ViewPanel = nullptr;
    m_FooterBitmap = nullptr;
    if (g_ListViewA == m_ListViewA)
        g_ListViewA = nullptr;
    if (g_ListViewB == m_ListViewB)
        g_ListViewB = nullptr;
    m_ListViewA = nullptr;
    m_ListViewB = nullptr;
    FreeAndNil(m_MainImage);
    FreeAndNil(m_RandomPlay);
    FreeAndNil(m_StateHandler);
    FreeAndNil(m_ViewModeStack);
    FreeAndNil(m_GraphicsManager);
}
