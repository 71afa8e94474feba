#include "Tray/Sync/SyncServer.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Text/TextUtils.h"

namespace {

std::span<const uint8_t> Payload(PKivIpcMessage message) {
    return KivIpcLayout::MessagePayload(message);
}

int SectionIndex(TSyncSection section) {
    return section == TSyncSection::Music ? 0 : section == TSyncSection::Photo ? 1 : -1;
}

}  // namespace

TSyncServer::TSyncServer(TKivIpcClient& client, const std::string& databaseFolder,
                         Platform::TWindowHandle messageWindow)
    : m_Client(client), m_Manager(databaseFolder, messageWindow) {
    m_Window.Create(*this);
    m_Manager.OnSyncStarted = TNotifyEvent::Bind(this, &TSyncServer::ManagerSyncStarted);
    m_Manager.OnCopyProgress = TNotifyEvent::Bind(this, &TSyncServer::ManagerCopyProgress);
    m_Manager.OnSyncFinished = TNotifyEvent::Bind(this, &TSyncServer::ManagerSyncFinished);
    m_Commands.push_back(m_Client.AddCommand(
        "ipcSyncCommand", TKivIpcDispatchEvent::Bind(this, &TSyncServer::CommandReceived)));
    m_Commands.push_back(m_Client.AddCommand(
        "ipcSyncCommands", TKivIpcDispatchEvent::Bind(this, &TSyncServer::CommandsReceived)));
    m_Commands.push_back(m_Client.AddCommand(
        "ipcSyncRegistration", TKivIpcDispatchEvent::Bind(this, &TSyncServer::RegistrationReceived)));
}

TSyncServer::~TSyncServer() {
    // The manager goes first with its thread (members in reverse order), so
    // its events stay bound while that thread may still report.
    for (TKivIpcCommandItem* item : m_Commands) item->OnDispatch = nullptr;
}

bool TSyncServer::NoticeDue(TSyncSection section) const {
    const int index = SectionIndex(section);
    return index >= 0 && m_NoticeDue[index].load();
}

void TSyncServer::MarkNoticeDue(TSyncSection section) {
    const int index = SectionIndex(section);
    if (index >= 0)
        m_NoticeDue[index] = true;
}

bool TSyncServer::TakeDueNotice(TSyncSection section) {
    const int index = SectionIndex(section);
    if (index < 0 || !m_NoticeDue[index].load())
        return false;
    if (section == TSyncSection::Photo && !m_PhotoCopied.load())
        return false;
    m_NoticeDue[index] = false;
    return true;
}

void TSyncServer::ReplyZero(PKivIpcMessage message) {
    const int32_t zero = 0;
    m_Client.Reply(message, &zero, sizeof(zero));
}

void TSyncServer::CommandReceived(TObject*, PKivIpcMessage message) {
    const std::optional<SyncRecords::TCommand> command = SyncRecords::ReadCommand(Payload(message));
    if (!command)
        return;
    const TDbCommand dbCommand{TDbCommandKind::AddPair, command->ClientPath, command->DevicePath,
                               static_cast<TSyncSection>(command->Section), command->Flag};
    switch (static_cast<TSyncCommandKind>(command->Kind)) {
        case TSyncCommandKind::AddPair:
            m_Manager.AddPair(dbCommand);
            break;
        case TSyncCommandKind::RemovePair:
            m_Manager.RemovePair(dbCommand);
            break;
        case TSyncCommandKind::ClearSection:
            m_Manager.ClearSection(dbCommand);
            break;
        case TSyncCommandKind::FileChanged:
            FileChanged(*command);
            break;
        case TSyncCommandKind::RetryUnsynced:
            m_Manager.RetryUnsynced(dbCommand);
            MarkNoticeDue(dbCommand.Section);
            break;
    }
}

void TSyncServer::FileChanged(const SyncRecords::TCommand& command) {
    // A change of a file the database does not pair has no other side to go
    // to; copying it would only run the pass for nothing.
    if (command.ClientPath.empty() || command.DevicePath.empty()) {
        DWriteLn(this, "ipcSyncCommand: a changed file without its pair is dropped");
        return;
    }
    TSyncCopy& copy = m_Manager.Copy();
    if (command.Flag == 1) {
        // The device's copy changed while the PC's own change still waits to
        // reach the device: the PC side wins, the device's change is dropped.
        for (const TFileCopyRecord& entry : copy.LoadUnsynced())
            if (AnsiSameText(entry.Source, command.ClientPath))
                return;
    } else {
        if (OnUnsyncedTouched.IsAssigned())
            OnUnsyncedTouched(this);
        try {
            copy.RemoveUnsynced({command.DevicePath, command.ClientPath});
        } catch (const std::exception& error) {
            DWriteLn(this, std::string("ipcSyncCommand: the unsynced list was not saved: ") + error.what());
        }
    }
    const TSyncSection section = static_cast<TSyncSection>(command.Section);
    m_Manager.CopyOne(
        {TDbCommandKind::ReplacePair, command.ClientPath, command.DevicePath, section, command.Flag});
    MarkNoticeDue(section);
}

void TSyncServer::CommandsReceived(TObject*, PKivIpcMessage message) {
    const std::optional<SyncRecords::TBatch> batch = SyncRecords::ReadBatch(Payload(message));
    if (batch) {
        const TSyncSection section = static_cast<TSyncSection>(static_cast<uint8_t>(batch->Section));
        for (const SyncRecords::TPair& pair : batch->Pairs)
            m_Manager.AddPair({TDbCommandKind::AddPair, pair.ClientPath, pair.DevicePath, section, 0});
    }
    ReplyZero(message);
}

void TSyncServer::RegistrationReceived(TObject*, PKivIpcMessage message) {
    const std::optional<SyncRecords::TRegistration> registration =
        SyncRecords::ReadRegistration(Payload(message));
    if (!registration)
        return;
    auto found = std::find_if(m_Registered.begin(), m_Registered.end(), [&](const std::string& name) {
        return AnsiSameText(name, registration->ClientName);
    });
    if (registration->Action == 0 && found == m_Registered.end())
        m_Registered.push_back(registration->ClientName);
    else if (registration->Action == 1 && found != m_Registered.end())
        m_Registered.erase(found);
    ReplyZero(message);
}

void TSyncServer::ManagerSyncStarted(TObject*) {
    m_RunCopying = false;
    m_Progress = TSyncCopy::Percent();
    Platform::PostMessage(m_Window.Handle(), SyncStartedMessage, 0, 0);
}

void TSyncServer::ManagerCopyProgress(TObject*) {
    m_RunCopying = true;
    m_Progress = TSyncCopy::Percent();
    Platform::PostMessage(m_Window.Handle(), CopyProgressMessage, 0, 0);
}

void TSyncServer::ManagerSyncFinished(TObject* sender) {
    m_Progress = TSyncCopy::Percent();
    // The engine's flag is reset only when it copies: a run with nothing to
    // copy would report the last run's copies again.
    auto* copy = dynamic_cast<TSyncCopy*>(sender);
    m_PhotoCopied = m_RunCopying && copy && copy->AnyCopied();
    Platform::PostMessage(m_Window.Handle(), SyncFinishedMessage, 0, 0);
}

void TSyncServer::HandleMessage(Platform::TMessage& message) {
    TNotifyEvent* event = nullptr;
    switch (message.Msg) {
        case SyncStartedMessage:
            event = &OnSyncStarted;
            break;
        case CopyProgressMessage:
            event = &OnCopyProgress;
            break;
        case SyncFinishedMessage:
            event = &OnSyncFinished;
            break;
        default:
            return;
    }
    if (event->IsAssigned())
        (*event)(this);
}
