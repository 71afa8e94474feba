// The tray icon as a StatusNotifierItem on the session bus (sd-bus). The item
// is the object /StatusNotifierItem of a connection of its own, under the
// well-known name org.kde.StatusNotifierItem-<pid>-<n>, which the watcher is
// told about. The name is the item's life on the desktop: Delete releases it,
// Add takes it again and registers anew. The connection is watched by the
// loop of the thread that made the area; the bus callbacks only post to the
// area's own window, so the listener hears of clicks from the loop.

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Windowing/TrayArea.h"

namespace Platform::Windowing {
namespace {

// A watcher that answers nothing holds the loop at most this long per call.
constexpr uint64_t CallTimeoutUsec = 5'000'000;

constexpr const char* WatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* WatcherPath = "/StatusNotifierWatcher";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* ItemPath = "/StatusNotifierItem";

constexpr uint32_t ClickMsg = WM_USER + 1;
constexpr uint32_t RestartMsg = WM_USER + 2;
constexpr uint32_t DrainMsg = WM_USER + 3;

std::atomic<int> g_NextItem{1};

struct TBusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using TBusPtr = std::unique_ptr<sd_bus, TBusUnref>;

struct TSlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using TSlotPtr = std::unique_ptr<sd_bus_slot, TSlotUnref>;

struct TBusError {
    sd_bus_error Error = SD_BUS_ERROR_NULL;
    ~TBusError() { sd_bus_error_free(&Error); }
};

std::string SessionAddress(const std::string& configured) {
    if (!configured.empty())
        return configured;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime == nullptr || *runtime == '\0' ? "" : std::string("unix:path=") + runtime + "/bus";
}

TBusPtr OpenBus(const std::string& address) {
    if (address.empty())
        return {};
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0)
        return {};
    TBusPtr bus(raw);
    if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_set_method_call_timeout(raw, CallTimeoutUsec) < 0 || sd_bus_start(raw) < 0)
        return {};
    return bus;
}

bool HasOwner(sd_bus* bus, const char* name) {
    TBusError error;
    sd_bus_message* reply = nullptr;
    int has = 0;
    int result = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "NameHasOwner", &error.Error, &reply, "s", name);
    if (result >= 0 && sd_bus_message_read(reply, "b", &has) < 0)
        has = 0;
    sd_bus_message_unref(reply);
    return result >= 0 && has != 0;
}

// a(iiay): the icon once, its pixels ARGB in network byte order.
int AppendPixmaps(sd_bus_message* reply, const TTrayImage& image) {
    int result = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (result < 0 || image.Empty())
        return result < 0 ? result : sd_bus_message_close_container(reply);
    std::vector<uint8_t> bytes;
    bytes.reserve(image.Pixels.size() * 4);
    for (uint32_t pixel : image.Pixels)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(pixel >> shift));
    if ((result = sd_bus_message_open_container(reply, 'r', "iiay")) < 0 ||
        (result = sd_bus_message_append(reply, "ii", image.Width, image.Height)) < 0 ||
        (result = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size())) < 0 ||
        (result = sd_bus_message_close_container(reply)) < 0)
        return result;
    return sd_bus_message_close_container(reply);
}

class TStatusNotifierTrayArea final : public TTrayArea, private TMessageHandler {
public:
    TStatusNotifierTrayArea(TTrayListener& listener, const TTrayOptions& options, TBusPtr bus);
    ~TStatusNotifierTrayArea() override;
    bool Start();

    const char* Name() const override { return "StatusNotifier"; }
    bool Add(const TTrayIconData& data) override;
    bool Modify(const TTrayIconData& data) override;
    bool Delete(uint32_t id) override;

private:
    void HandleMessage(TMessage& message) override;
    void ProcessBus();
    void DropBus();
    void Drain();
    void Emit(const char* member);

    static int GetProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                           sd_bus_message* reply, void* self, sd_bus_error* error);
    static int OnActivate(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnSecondaryActivate(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnContextMenu(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnScroll(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnWatcherOwner(sd_bus_message* message, void* self, sd_bus_error* error);
    int Clicked(sd_bus_message* message, TTrayClick click);

    static const sd_bus_vtable Vtable[];

    TTrayListener& m_Listener;
    TTrayOptions m_Options;
    TMessageWindow m_Window;
    TBusPtr m_Bus;
    TSlotPtr m_Object;
    TSlotPtr m_Match;
    int m_Watch = 0;
    std::string m_Service;
    TTrayIconData m_Data;
    bool m_Shown = false;
    bool m_DrainPending = false;
};

const sd_bus_vtable TStatusNotifierTrayArea::Vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("Status", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", GetProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", GetProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", OnSecondaryActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", OnContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", OnScroll, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

TStatusNotifierTrayArea::TStatusNotifierTrayArea(TTrayListener& listener, const TTrayOptions& options,
                                                 TBusPtr bus)
    : m_Listener(listener), m_Options(options), m_Bus(std::move(bus)) {
    m_Service = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(g_NextItem++);
}

TStatusNotifierTrayArea::~TStatusNotifierTrayArea() {
    DropBus();
}

bool TStatusNotifierTrayArea::Start() {
    if (!m_Window.Create(*this))
        return false;
    sd_bus_slot* object = nullptr;
    sd_bus_slot* match = nullptr;
    if (sd_bus_add_object_vtable(m_Bus.get(), &object, ItemPath, ItemInterface, Vtable, this) < 0)
        return false;
    m_Object.reset(object);
    // A watcher that comes (back) forgets every item: ours registers again.
    if (sd_bus_add_match(m_Bus.get(), &match,
                         "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                         "arg0='org.kde.StatusNotifierWatcher'",
                         OnWatcherOwner, this) < 0)
        return false;
    m_Match.reset(match);
    int fd = sd_bus_get_fd(m_Bus.get());
    m_Watch = fd < 0 ? 0 : AddFdWatch(fd, [this] { ProcessBus(); });
    return m_Watch != 0;
}

void TStatusNotifierTrayArea::DropBus() {
    if (m_Watch != 0)
        RemoveFdWatch(m_Watch);
    m_Watch = 0;
    m_Match.reset();
    m_Object.reset();
    m_Bus.reset();
    m_Shown = false;
}

void TStatusNotifierTrayArea::ProcessBus() {
    if (!m_Bus)
        return;
    int result;
    do {
        result = sd_bus_process(m_Bus.get(), nullptr);
    } while (result > 0);
    if (result < 0 || sd_bus_is_open(m_Bus.get()) <= 0)
        DropBus();
}

// A call reads past what arrived before its reply; the loop runs that later.
void TStatusNotifierTrayArea::Drain() {
    if (!m_DrainPending && m_Window.Handle() != 0)
        m_DrainPending = PostMessage(m_Window.Handle(), DrainMsg, 0, 0);
}

bool TStatusNotifierTrayArea::Add(const TTrayIconData& data) {
    if (!m_Bus || m_Shown)
        return false;
    m_Data = data;
    TBusError error;
    int result = sd_bus_request_name(m_Bus.get(), m_Service.c_str(), 0);
    if (result >= 0)
        result =
            sd_bus_call_method(m_Bus.get(), WatcherName, WatcherPath, WatcherName,
                               "RegisterStatusNotifierItem", &error.Error, nullptr, "s", m_Service.c_str());
    Drain();
    if (result < 0) {
        sd_bus_release_name(m_Bus.get(), m_Service.c_str());
        return false;
    }
    m_Shown = true;
    return true;
}

void TStatusNotifierTrayArea::Emit(const char* member) {
    if (std::strcmp(member, "NewStatus") == 0)
        sd_bus_emit_signal(m_Bus.get(), ItemPath, ItemInterface, member, "s", "Active");
    else
        sd_bus_emit_signal(m_Bus.get(), ItemPath, ItemInterface, member, "");
}

bool TStatusNotifierTrayArea::Modify(const TTrayIconData& data) {
    if (!m_Bus || !m_Shown || data.Id != m_Data.Id)
        return false;
    TTrayIconData old = m_Data;
    m_Data = data;
    if (!(old.Icon == data.Icon))
        Emit("NewIcon");
    if (old.Tip != data.Tip)
        Emit("NewToolTip");
    if (old.Title != data.Title)
        Emit("NewTitle");
    return true;
}

bool TStatusNotifierTrayArea::Delete(uint32_t id) {
    if (!m_Bus || !m_Shown || id != m_Data.Id)
        return false;
    // Watchers drop an item whose name leaves the bus.
    if (sd_bus_release_name(m_Bus.get(), m_Service.c_str()) < 0)
        return false;
    Drain();
    m_Shown = false;
    return true;
}

void TStatusNotifierTrayArea::HandleMessage(TMessage& message) {
    switch (message.Msg) {
        case ClickMsg:
            if (m_Shown)
                m_Listener.TrayClick(m_Data.Id, static_cast<TTrayClick>(message.WParam),
                                     POINT{LoWord16(message.LParam), HiWord16(message.LParam)});
            break;
        case RestartMsg:
            m_Listener.TrayRestarted();
            break;
        case DrainMsg:
            m_DrainPending = false;
            ProcessBus();
            break;
        default:
            break;
    }
}

int TStatusNotifierTrayArea::GetProperty(sd_bus*, const char*, const char*, const char* property,
                                         sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* area = static_cast<TStatusNotifierTrayArea*>(self);
    const TTrayIconData& data = area->m_Data;
    std::string name = property;
    if (name == "Category")
        return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (name == "Id")
        return sd_bus_message_append(reply, "s", area->m_Options.Who.c_str());
    if (name == "Title")
        return sd_bus_message_append(reply, "s", data.Title.c_str());
    if (name == "Status")
        return sd_bus_message_append(reply, "s", area->m_Shown ? "Active" : "Passive");
    if (name == "WindowId")
        return sd_bus_message_append(reply, "i", 0);
    if (name == "IconPixmap")
        return AppendPixmaps(reply, data.Icon);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
        return AppendPixmaps(reply, TTrayImage{});
    if (name == "ToolTip") {
        int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        if (result < 0 || (result = sd_bus_message_append(reply, "s", "")) < 0 ||
            (result = AppendPixmaps(reply, TTrayImage{})) < 0 ||
            (result = sd_bus_message_append(reply, "ss", data.Tip.c_str(), "")) < 0)
            return result;
        return sd_bus_message_close_container(reply);
    }
    if (name == "ItemIsMenu")
        return sd_bus_message_append(reply, "b", 0);
    if (name == "Menu")
        return sd_bus_message_append(reply, "o", "/NO_DBUSMENU");
    return sd_bus_message_append(reply, "s", "");  // the icon, overlay and attention names
}

int TStatusNotifierTrayArea::Clicked(sd_bus_message* message, TTrayClick click) {
    int32_t x = 0;
    int32_t y = 0;
    int result = sd_bus_message_read(message, "ii", &x, &y);
    if (result < 0)
        return result;
    if (m_Window.Handle() != 0)
        PostMessage(m_Window.Handle(), ClickMsg, static_cast<WPARAM>(click), MakeLParam(x, y));
    return sd_bus_reply_method_return(message, "");
}

int TStatusNotifierTrayArea::OnActivate(sd_bus_message* message, void* self, sd_bus_error*) {
    return static_cast<TStatusNotifierTrayArea*>(self)->Clicked(message, TTrayClick::Left);
}

int TStatusNotifierTrayArea::OnSecondaryActivate(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "");
}

int TStatusNotifierTrayArea::OnContextMenu(sd_bus_message* message, void* self, sd_bus_error*) {
    return static_cast<TStatusNotifierTrayArea*>(self)->Clicked(message, TTrayClick::Right);
}

int TStatusNotifierTrayArea::OnScroll(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "");
}

int TStatusNotifierTrayArea::OnWatcherOwner(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* area = static_cast<TStatusNotifierTrayArea*>(self);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
        return 0;
    if (std::strcmp(name, WatcherName) != 0 || newOwner == nullptr || *newOwner == '\0')
        return 0;
    // The new watcher knows nothing of us: let the owner add the icon again.
    area->m_Shown = false;
    sd_bus_release_name(area->m_Bus.get(), area->m_Service.c_str());
    if (area->m_Window.Handle() != 0)
        PostMessage(area->m_Window.Handle(), RestartMsg, 0, 0);
    return 0;
}

}  // namespace

std::unique_ptr<TTrayArea> CreateStatusNotifierTrayArea(TTrayListener& listener,
                                                        const TTrayOptions& options) {
    TBusPtr bus = OpenBus(SessionAddress(options.SessionBusAddress));
    if (!bus || !HasOwner(bus.get(), WatcherName))
        return {};
    auto area = std::make_unique<TStatusNotifierTrayArea>(listener, options, std::move(bus));
    if (!area->Start())
        return {};
    return area;
}

}  // namespace Platform::Windowing
