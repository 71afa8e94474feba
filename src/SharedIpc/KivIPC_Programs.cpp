// Program table and program start: which program serves which client, and
// starting a missing one exactly once however many processes ask for it.
//
// Registry: "\Software\Arvelon\KivIpc\<GroupName>\<client name>" with the
// string values "Application" (the program's full native path) and
// "Parameters" (pairs "name=value" joined by ";", names and values escaped
// with KivStrEncode for "=;").
//
// Kernel objects, P = the program's path upper-cased with "/" separators:
//   "KivIpc.e.<P>"         held by a process while it starts P and waits
//   "Global\KivIpc.a.<P>"  held by the running program P for its whole life

#include <memory>

#include "KivMediaCommunication/KivProcess.h"
#include "KivMediaCommunication/KivSync.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Process.h"
#include "Platform/Text/TextUtils.h"
#include "SharedIpc/KivIPC.h"

namespace {

const char* const ProgramKey = "\\Software\\Arvelon\\KivIpc\\";
const char* const ParameterChars = "=;";
// How long a starter waits for the start mutex and probes the instance mutex.
constexpr int StartLockMs = 1000;

std::unique_ptr<TKivMutex>& InstanceMutex() {
    static std::unique_ptr<TKivMutex> mutex;
    return mutex;
}

}  // namespace

std::string TKivIpc::ProgramMutexPath(const std::string& path) {
    std::string upper = AnsiUpperCase(path);
    for (char& c : upper)
        if (c == '\\')
            c = '/';
    return upper;
}

std::string TKivIpc::ResolveProgramPath(const std::string& file) {
    if (file.empty())
        return "";
    bool bare = file.find('/') == std::string::npos && file.find('\\') == std::string::npos &&
                file.find(':') == std::string::npos;
    if (bare)
        return Platform::ResolveProgram(file);
    // A path is taken only when it is absolute: a relative one would depend on
    // the current folder, where anybody may have left a program of that name.
    std::string native = KivNativePath(file);
    if (native.empty() || native[0] != '/')
        return "";
    return Platform::ResolveProgram(native);
}

// ---------------------------------------------------------------------------
// The table

bool TKivIpc::RegisterClients(const std::string& clientNames, const std::string& programs,
                              const TKivIpcClientParameters& parameters) {
    if (m_GroupName.empty())
        return false;
    std::string text;
    for (size_t i = 0; i < parameters.size(); ++i)
        text += Format(i == 0 ? "%s=%s" : ";%s=%s", {KivStrEncode(parameters[i].Name, ParameterChars),
                                                     KivStrEncode(parameters[i].Value, ParameterChars)});
    std::string application;
    for (const std::string& program : KivSplitStr(";", programs, true)) {
        application = ResolveProgramPath(program);
        if (!application.empty())
            break;
    }
    if (application.empty())
        return false;
    try {
        Platform::TRegistry registry;
        std::string groupKey = ProgramKey + m_GroupName;
        if (!registry.OpenKey(groupKey, true))
            return false;
        for (const std::string& name : KivSplitStr(";", clientNames, true)) {
            if (!registry.OpenKey(groupKey + "\\" + name, true))
                return false;
            registry.WriteString("Application", application);
            registry.WriteString("Parameters", text);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKivIpc::ReadClientRegistration(const std::string& clientName, std::string& application,
                                     TKivIpcClientParameters& parameters) {
    application.clear();
    parameters.clear();
    if (m_GroupName.empty() || clientName.empty())
        return false;
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKeyReadOnly(ProgramKey + m_GroupName + "\\" + clientName))
            return false;
        application = registry.ReadString("Application");
        if (!application.empty())
            application = AnsiUpperCase(application);
        // Written escaped, so read back unescaped: a value holding "=" or ";"
        // comes back as it was given.
        for (const std::string& piece : KivSplitStr(";", registry.ReadString("Parameters"))) {
            size_t equals = piece.find('=');
            TKivIpcClientParameter parameter;
            if (equals == std::string::npos) {
                parameter.Value = KivStrDecode(piece);
            } else {
                parameter.Name = KivStrDecode(piece.substr(0, equals));
                parameter.Value = KivStrDecode(piece.substr(equals + 1));
            }
            parameters.push_back(parameter);
        }
        return true;
    } catch (const std::exception&) {
        application.clear();
        parameters.clear();
        return false;
    }
}

bool TKivIpc::ReadClientRegistration(const std::string& clientName, std::string& application) {
    TKivIpcClientParameters parameters;
    return ReadClientRegistration(clientName, application, parameters);
}

// ---------------------------------------------------------------------------
// Starting a program

int TKivIpc::LaunchClient(const std::string& clientName, const std::string& parameters, bool wait,
                          std::unique_ptr<TKivMutex>& startMutex, std::unique_ptr<TKivProcess>& process) {
    std::string application;
    if (!ReadClientRegistration(clientName, application) || application.empty())
        return 0;
    std::string path = ProgramMutexPath(application);
    bool existed = false;
    startMutex = std::make_unique<TKivMutex>();
    try {
        startMutex->Open("KivIpc.e." + path, existed);
    } catch (const EKivException&) {
        startMutex.reset();
        return 0;
    }
    // Another process is starting the program and waits for it.
    if (!startMutex->Lock(StartLockMs)) {
        startMutex.reset();
        return 2;
    }
    {
        TKivMutex instance;
        try {
            instance.Open("Global\\KivIpc.a." + path, existed);
        } catch (const EKivException&) {
            return 0;
        }
        bool free = instance.Lock(StartLockMs);
        if (free)
            instance.UnLock();
        if (!free)
            return 2;  // the program runs
    }
    process = wait ? TKivProcess::Execute(application, parameters, false, NORMAL_PRIORITY_CLASS,
                                          SW_SHOWNORMAL, true, KIV_MAX_IDLE_WAIT_MS)
                   : TKivProcess::ExecuteAsync(application, parameters, false, NORMAL_PRIORITY_CLASS,
                                               SW_SHOWNORMAL, true);
    return process ? 1 : 0;
}

bool TKivIpc::StartClient(const std::string& clientName, const std::string& parameters, int timeoutMs) {
    if (m_Active && IsClientAttached(NameToId(clientName)))
        return true;
    std::unique_ptr<TKivMutex> startMutex;
    std::unique_ptr<TKivProcess> process;
    bool result = LaunchClient(clientName, parameters, true, startMutex, process) != 0;
    if (result && m_Active)
        result = WaitForClient(NameToId(clientName), timeoutMs, process.get());
    if (startMutex)
        startMutex->UnLock();
    return result;
}

bool TKivIpc::StartClientAsync(const std::string& clientName, const std::string& parameters) {
    if (m_Active && IsClientAttached(NameToId(clientName)))
        return true;
    std::unique_ptr<TKivMutex> startMutex;
    std::unique_ptr<TKivProcess> process;
    bool result = LaunchClient(clientName, parameters, false, startMutex, process) != 0;
    if (startMutex)
        startMutex->UnLock();
    return result;
}

bool TKivIpc::ClientAttachedLocked(uint32_t clientId) {
    uint32_t offset = FindClientRecord(clientId);
    return offset != 0 && IsClientAlive(offset) && m_Active;
}

bool TKivIpc::WaitForClient(uint32_t clientId, int timeoutMs, Platform::IWaitable* waitObject) {
    if (clientId == 0 || !m_Active)
        return false;
    TKivEvent attached;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        if (ClientAttachedLocked(clientId) || timeoutMs == 0)
            return ClientAttachedLocked(clientId);
        // Opened before the mutex goes: the attaching client signals it under
        // the mutex, so the signal cannot be missed.
        bool existed = false;
        Retry([&] { attached.Open(ClientEventName(clientId), true, false, existed); });
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    } catch (const EKivFailed&) {
        return false;
    }
    std::vector<Platform::IWaitable*> objects = {&attached};
    if (waitObject)
        objects.push_back(waitObject);
    KivWaitForMultipleObjects(objects, false, timeoutMs);
    attached.Close();
    if (!m_Active)
        return false;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        return ClientAttachedLocked(clientId);
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Single instance

bool TKivIpc::LockInstance(int timeoutMs) {
    std::unique_ptr<TKivMutex>& held = InstanceMutex();
    if (held)
        return true;
    std::string path = Platform::ExecutablePath();
    if (path.empty())
        return false;
    auto mutex = std::make_unique<TKivMutex>();
    bool existed = false;
    try {
        mutex->Open("Global\\KivIpc.a." + ProgramMutexPath(path), existed);
    } catch (const EKivException&) {
        return false;
    }
    if (!mutex->Lock(timeoutMs))
        return false;
    held = std::move(mutex);
    return true;
}

void TKivIpc::UnlockInstance() {
    std::unique_ptr<TKivMutex>& held = InstanceMutex();
    if (held) {
        held->UnLock();
        held.reset();
    }
}
