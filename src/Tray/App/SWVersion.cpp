#include "Tray/App/SWVersion.h"

#include <charconv>
#include <cstdlib>
#include <exception>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/Process.h"
#include "Tray/App/SWVersionForm.h"
#include "Tray/App/TrayPopupMenu.h"

namespace {

constexpr int SetupFolderSetting = 6;
constexpr int UpdateItem = 0;
constexpr int UpdateSeparator = 1;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The lines of text as a string list splits them: CR, LF or CR LF end a line;
// a last line break adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

bool Below(const TVersionNumbers& a, const TVersionNumbers& b) {
    return a < b;  // lexicographic, the first number first
}

// A path of the setup folder that the device named: relative, and without a
// component that climbs out.
bool StaysInside(const std::string& relative) {
    if (relative.empty() || relative[0] == '\\' || relative[0] == '/' ||
        relative.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && Platform::NativeEntryKind(candidate) == Platform::TNativeEntryKind::File)
            return candidate;
        start = end + 1;
    }
    return "";
}

}  // namespace

void ParseVersion(std::string_view text, TVersionNumbers& numbers) {
    numbers = TVersionNumbers{};
    size_t next = 0;
    size_t i = 0;
    while (i < text.size() && next < numbers.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsDigit(text[end])) ++end;
        int32_t value = 0;
        const auto result = std::from_chars(text.data() + i, text.data() + end, value);
        if (result.ec != std::errc() || result.ptr != text.data() + end)
            return;
        numbers[next++] = value;
        i = end;
    }
}

bool ParseSoftwareVersions(std::string_view text, std::array<TSWVersion, 2>& products) {
    if (text.size() > MaxSoftwareVersionsSize)
        return false;
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() != 8)
        return false;
    for (size_t product = 0; product < 2; ++product) {
        TSWVersion& record = products[product];
        record.Product = static_cast<uint8_t>(product);
        ParseVersion(lines[product * 4], record.Latest);
        ParseVersion(lines[product * 4 + 1], record.Minimum);
        record.Setup = std::string(lines[product * 4 + 2]);
        record.Parameters = std::string(lines[product * 4 + 3]);
    }
    return true;
}

int CompareSoftwareVersion(const TVersionNumbers& installed, const TSWVersion& offered) {
    if (Below(installed, offered.Minimum))
        return 2;
    return Below(installed, offered.Latest) ? 1 : 0;
}

TSWUpdate::TSWUpdate(TComponent* owner, TTrayPopupMenu* menu) : TComponent(owner), m_Menu(menu) {
    m_Window.Create(*this);
    ReadInstalledVersion = [](int kind, TVersionNumbers& version) {
        TKivLinkMediaRegistry registry;
        return registry.ReadSoftwareVersion(kind, version[0], version[1], version[2], version[3]);
    };
    StartProgram = [](const std::vector<std::string>& argv) { return Platform::StartProcess(argv); };
    MessageBox = [](const std::string& text, TMessageBoxKind kind) {
        ShowMessageBox(nullptr, "KivTray", text, kind);
    };
    Log = [this](const std::string& line) { DWriteLn(this, line); };
    if (m_Menu) {
        m_Menu->Insert(UpdateItem, GetString(TTextId::TrayMenuUpdateSoftware),
                       TNotifyEvent::Bind(this, &TSWUpdate::UpdateSoftwareClick));
        m_Menu->Insert(UpdateSeparator, "-");
        m_Menu->Items(UpdateItem).Visible = false;
        m_Menu->Items(UpdateSeparator).Visible = false;
    }
}

void TSWUpdate::BeforeDestruction() {
    m_Window.Destroy();
    TComponent::BeforeDestruction();
}

int TSWUpdate::CheckSoftwareVersions(TStream& stream) {
    TVersionNumbers installed{};
    uint8_t product = 1;
    if (!ReadInstalledVersion(1, installed)) {
        product = 0;
        if (!ReadInstalledVersion(0, installed))
            return 0;
    }
    const int64_t size = stream.Remaining();
    if (size < 0 || size > static_cast<int64_t>(MaxSoftwareVersionsSize))
        return 0;
    std::string text(static_cast<size_t>(size), '\0');
    text.resize(static_cast<size_t>(stream.Read(text.data(), size)));
    std::array<TSWVersion, 2> products;
    if (!ParseSoftwareVersions(text, products))
        return 0;
    const int result = CompareSoftwareVersion(installed, products[product]);
    m_Stored = products[product];
    Platform::PostMessage(m_Window.Handle(), WM_SWVERSION, 0, result);
    return result;
}

void TSWUpdate::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == WM_SWVERSION)
        OfferUpdate(static_cast<int>(message.LParam & 0xFF));
}

void TSWUpdate::OfferUpdate(int mode) {
    // The modal loop pumps messages: a second offer meanwhile is dropped.
    if ((mode != 1 && mode != 2) || !m_Stored || m_Offering)
        return;
    m_Offering = true;
    const std::string word = m_Stored->Product == 0 ? "KivPlayer" : "KivPort";
    const std::string device = GetProductName();
    auto* form = new TSWVersionForm(nullptr);
    form->SetCaption(word + " " + GetString(TTextId::SWUpdateCaption));
    form->LaterButton()->Visible = mode == 1;
    const int32_t readMeLeft = form->LaterButton()->Visible ? 214 : 119;
    form->btnReadme()->Bounds.right =
        readMeLeft + (form->btnReadme()->Bounds.right - form->btnReadme()->Bounds.left);
    form->btnReadme()->Bounds.left = readMeLeft;
    if (mode == 1) {
        form->NowButton()->Caption = GetString(TTextId::SWUpdateNow);
        form->LaterButton()->Caption = GetString(TTextId::SWUpdateLater);
        form->StatusLabel()->Caption = Format(GetString(TTextId::SWUpdateOptional), {word});
    } else {
        form->NowButton()->Caption = GetString(TTextId::SWUpdateInstall);
        form->StatusLabel()->Caption = Format(GetString(TTextId::SWUpdateMandatory), {word});
    }
    form->StatusLabel1()->Caption = Format(GetString(TTextId::SWUpdateDevice), {device, device});
    form->OnReadMe = TNotifyEvent::Bind(this, &TSWUpdate::ReadMeClick);
    int result = mrCancel;
    try {
        if (OnOfferShowing)
            OnOfferShowing(*form);
        result = form->ShowModal();
    } catch (...) {
        TObject::Free(form);
        m_Offering = false;
        throw;
    }
    TObject::Free(form);
    m_Offering = false;
    if (result == mrOk) {
        StartUpdate(*m_Stored);
    } else if (mode == 1 && m_Menu) {
        m_Menu->Items(UpdateItem).Visible = true;
        m_Menu->Items(UpdateSeparator).Visible = true;
    }
}

void TSWUpdate::UpdateSoftwareClick(TObject*) {
    if (m_Stored)
        StartUpdate(*m_Stored);
}

void TSWUpdate::ReadMeClick(TObject*) {
    ShowReadMe();
}

std::string TSWUpdate::SetupFolder() {
    TKivLinkMediaRegistry registry;
    registry.ValidateString(SetupFolderSetting, true);
    std::string folder = registry.ReadString(SetupFolderSetting);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool TSWUpdate::StartUpdate(const TSWVersion& record) {
    const std::string program = SetupFolder() + record.Setup;
    std::string native;
    const bool inside = StaysInside(record.Setup) && Platform::ToNativePath(program, native);
    Log(Format("Filename: %s , commandline: %s , processedpath: %s",
               {program, record.Parameters, inside ? FolderOf(native) : std::string()}));
    // A program the device names from its share is never run here (and it is a Windows setup).
    Log("KivWinExec: the setup program is not started; the user runs it");
    MessageBox(Format(GetString(TTextId::SWUpdateSetupAt), {inside ? native : program}),
               TMessageBoxKind::Information);
    return false;
}

void TSWUpdate::ShowReadMe() {
    if (!m_Stored)
        return;
    const std::string missing = GetString(TTextId::SWReadMeMissing);
    if (!StaysInside(m_Stored->Setup)) {
        Log("ShowReadMe: the setup path leaves the setup folder: " + m_Stored->Setup);
        MessageBox(missing, TMessageBoxKind::Error);
        return;
    }
    const std::string file = FolderOf(SetupFolder() + m_Stored->Setup) +
                             (m_Stored->Product == 0 ? "KivPlayer_ReadMe.pdf" : "KivPort_ReadMe.pdf");
    std::string native;
    // Only a regular file (a link is not followed) is handed to the opener.
    if (!Platform::ToNativePath(file, native) ||
        Platform::NativeEntryKind(native) != Platform::TNativeEntryKind::File) {
        MessageBox(missing, TMessageBoxKind::Error);
        return;
    }
    const std::string opener = FindOnPath("xdg-open");
    std::unique_ptr<Platform::TProcess> process = opener.empty() ? nullptr : StartProgram({opener, native});
    int code = -1;
    if (process && !(process->Wait(ReadMeTimeoutMs) && process->GetExitCode(code)))
        code = 0;  // still opening: the desktop took it
    if (code == 0)
        return;
    // xdg-open's 3: no program to open the file with.
    if (code == 3)
        MessageBox(Format(GetString(TTextId::SWReadMeNoReader), {std::string(ReaderAddress)}),
                   TMessageBoxKind::Information);
    else
        MessageBox(Format(GetString(TTextId::SWReadMeFailed), {std::string(ReaderAddress)}),
                   TMessageBoxKind::Error);
}
