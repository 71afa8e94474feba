#include "Player/Sources/CdAutoplay.h"

#include <map>

#include "Platform/Registry/Registry.h"
#include "Platform/System/DesktopHandlers.h"
#include "Platform/Text/TextUtils.h"

namespace {

struct TRegistration {
    std::string Command;  // the desktop id written as the default; "" none
    std::string Entry;    // the desktop entry's contents as written
    Platform::TMimeAppsEdit Edit;
};

std::map<std::string, TRegistration>& Registrations() {
    static std::map<std::string, TRegistration> registrations;
    return registrations;
}

void Unregister(const std::string& className);

std::string ContentType(const std::string& className) {
    return className == DvdClass ? "x-content/video-dvd" : "x-content/audio-cdda";
}

std::string CommandKey(const std::string& className) {
    std::string classKey = "\\SOFTWARE\\Classes\\" + className;
    std::string verb;
    Platform::TRegistry registry;
    if (registry.OpenKeyReadOnly(classKey + "\\Shell"))
        registry.TryReadString("", verb);
    if (verb.empty() || verb.find('\\') != std::string::npos)
        verb = "play";
    return classKey + "\\Shell\\" + verb + "\\command";
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The default names our own registration's entry, or an entry whose program
// is programPath's file.
bool StartsSameProgram(const std::string& className, const std::string& current,
                       const std::string& programPath) {
    std::string first = current.substr(0, current.find(';'));
    if (first == AutoplayDesktopId(className))
        return true;
    std::string exec;
    if (!Platform::ReadDesktopExec(first, exec))
        return false;
    std::string program = Platform::CommandProgram(exec);
    return !program.empty() && AnsiSameText(FileName(program), FileName(programPath));
}

bool Register(const std::string& className, const std::string& programPath, const std::string& arguments) {
    if (!Registrations()[className].Command.empty())
        Unregister(className);
    std::string quoted = Platform::QuoteExecArgument(programPath);
    if (programPath.empty() || quoted.empty() || arguments.find_first_of("\r\n") != std::string::npos)
        return false;
    std::string current;
    std::string backup;
    ReadHandler(className, "", current);
    ReadHandler(className, AutoplayBackupValue, backup);
    // A run that ended without unregistering left its own entry as the
    // default: the backup it made is the user's handler, even when there was
    // none.
    if (!current.empty() && StartsSameProgram(className, current, programPath))
        current = backup;

    TRegistration registration;
    registration.Command = AutoplayDesktopId(className);
    registration.Entry = "[Desktop Entry]\nType=Application\nName=KivPlayer " + className +
                         "\nExec=" + Platform::EscapeDesktopValue(quoted + " " + arguments + " %U") +
                         "\nNoDisplay=true\nMimeType=" + ContentType(className) + ";\n";
    if (!Platform::WriteDesktopEntry(registration.Command, registration.Entry))
        return false;
    if (!Platform::SetDefaultApplication(ContentType(className), registration.Command, &registration.Edit)) {
        Platform::RemoveDesktopEntry(registration.Command, registration.Entry);
        return false;
    }
    WriteHandler(className, AutoplayBackupValue, current);
    Registrations()[className] = registration;
    return true;
}

}  // namespace

std::string AutoplayDesktopId(const std::string& className) {
    return className == DvdClass ? "kivplayer-dvd.desktop" : "kivplayer-audiocd.desktop";
}

bool ReadHandler(const std::string& className, const std::string& valueName, std::string& command) {
    try {
        if (valueName.empty())
            return Platform::ReadDefaultApplication(ContentType(className), command);
        Platform::TRegistry registry;
        if (!registry.OpenKeyReadOnly(CommandKey(className)))
            return false;
        return registry.TryReadString(valueName, command);
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteHandler(const std::string& className, const std::string& valueName, const std::string& command) {
    try {
        if (valueName.empty())
            return Platform::SetDefaultApplication(ContentType(className), command);
        Platform::TRegistry registry;
        if (!registry.OpenKey(CommandKey(className), true))
            return false;
        if (command.empty())
            registry.DeleteValue(valueName);
        else
            registry.WriteString(valueName, command);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool GetAudioCdHandler(const std::string& valueName, std::string& command) {
    return ReadHandler(AudioCdClass, valueName, command);
}

bool GetDvdHandler(const std::string& valueName, std::string& command) {
    return ReadHandler(DvdClass, valueName, command);
}

bool SetAudioCdHandler(const std::string& valueName, const std::string& command) {
    return WriteHandler(AudioCdClass, valueName, command);
}

bool SetDvdHandler(const std::string& valueName, const std::string& command) {
    return WriteHandler(DvdClass, valueName, command);
}

namespace {

void Unregister(const std::string& className) {
    TRegistration registration = Registrations()[className];
    Registrations().erase(className);
    try {
        std::string current;
        if (!registration.Command.empty()) {
            if (ReadHandler(className, "", current) && current == registration.Command) {
                std::string backup;
                ReadHandler(className, AutoplayBackupValue, backup);
                Platform::SetDefaultApplication(ContentType(className), backup, &registration.Edit);
            }
            Platform::RemoveDesktopEntry(registration.Command, registration.Entry);
        }
        WriteHandler(className, AutoplayBackupValue, "");
    } catch (const std::exception&) {
    }
}

}  // namespace

bool RegisterAudioCd(const std::string& programPath, const std::string& arguments) {
    return Register(AudioCdClass, programPath, arguments);
}

bool RegisterDvd(const std::string& programPath, const std::string& arguments) {
    return Register(DvdClass, programPath, arguments);
}

void UnregisterAudioCd() {
    Unregister(AudioCdClass);
}

void UnregisterDvd() {
    Unregister(DvdClass);
}
