// The collection model's life cycle, its database binding, the music centre's
// share and channel, and the colour-list limits.

#include "MediaLibrary/PlayerClass.h"

#include <algorithm>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/TextUtils.h"

namespace {

struct TColorLimitNames {
    const char* RegistryEnabled;
    const char* RegistryLimit;
    const char* FileEnabled;
    const char* FileLimit;
};

// By colour index 1 (red) to 4 (blue).
const TColorLimitNames ColorLimitNames[4] = {
    {"RedLimitEnabled", "RedLimitValue", "RED_ENABLED", "RED_LIMIT"},
    {"GreenLimitEnabled", "GreenLimitValue", "GREEN_ENABLED", "GREEN_LIMIT"},
    {"YellowLimitEnabled", "YellowLimitValue", "YELLOW_ENABLED", "YELLOW_LIMIT"},
    {"BlueLimitEnabled", "BlueLimitValue", "BLUE_ENABLED", "BLUE_LIMIT"},
};

const char* const LastPlayedColorKeys[4] = {"CP_RED", "CP_GREEN", "CP_YELLOW", "CP_BLUE"};

bool ChannelProduct() {
    const uint8_t type = ProductType();
    return type == 1 || type == 2;
}

// A decimal value of the special favourites file. The file lies on the share
// (outside input): anything but a number gives the default.
int32_t FileNumber(const std::string& text, int32_t defaultValue) {
    int32_t value = 0;
    if (!ParseFavoriteInt(KivAnsiTrim(text), value))
        return defaultValue;
    return value;
}

}  // namespace

// ---------------------------------------------------------------- the contract

TAbstractPlayerClass::TAbstractPlayerClass(TComponent*) : TComponent(nullptr) {}

TAbstractPlayerClass::~TAbstractPlayerClass() = default;

void TAbstractPlayerClass::AbstractError() {
    throw EAbstractError();
}

// ---------------------------------------------------------------- life cycle

TPlayerClass::TPlayerClass(TComponent* owner)
    : TAbstractPlayerClass(owner),
      m_Timer(std::make_unique<TKivTimer>()),
      m_ChangeLog(std::make_unique<TStringList>()) {}

TPlayerClass::~TPlayerClass() {
    StopChannelNotices();
    SetDatabase(nullptr);
    m_ChangeLog.reset();
    FreeSac();
    m_DeviceFavorites.reset();
    m_Pinger.reset();
    m_Timer.reset();
}

// The channel asks the concrete class for its property names, so it is made
// here, after every constructor ran, and not in the constructor.
void TPlayerClass::AfterConstruction() {
    if (ChannelProduct())
        CreateSac();
    if (ProductType() == 2) {
        m_Pinger = std::make_unique<TKivLinkMediaPinger>();
        m_Pinger->OnProductReachable = TNotifyEvent::Bind(this, &TPlayerClass::ProductFound);
        m_Pinger->OnDriveLost = TNotifyEvent::Bind(this, &TPlayerClass::ProductLost);
        m_Pinger->SetDrive(GetKivLinkMediaDrive());
    }
    m_MediaDriveAvailable = IsKivLinkMediaDriveAvaliable();
    if (m_Sac) {
        TKivlinkMediaSacStream stream;
        try {
            if (OpenDatabase()) {
                std::string name;
                GetFavoritesPropertyName(name);
                m_Sac->GetProperty(name, stream);
                m_Database->ApplyDeviceFavorites(stream);
                m_ChangeLog->Clear();
            }
        } catch (const std::exception& e) {
            // The model goes on with what the database holds.
            DWriteLn(this, std::string("AfterConstruction: ") + e.what());
        }
    }
    TAbstractPlayerClass::AfterConstruction();
}

void TPlayerClass::SetDatabase(TDatabaseWithFavorites* database) {
    // A database that outlives the model must not call into it.
    if (m_Database) {
        auto unbind = [this](auto& event) {
            if (event.Data() == static_cast<void*>(static_cast<TPlayerClass*>(this)))
                event.Clear();
        };
        unbind(m_Database->OnProgress);
        unbind(m_Database->OnTransactionFailed);
        unbind(m_Database->OnOpened);
        unbind(m_Database->OnClosed);
        unbind(m_Database->OnFavoritesChanged);
        unbind(m_Database->OnColorListsRepaired);
    }
    m_Database = database;
    if (!database)
        return;
    database->OnProgress = TDatabaseProgressEvent::Bind(this, &TPlayerClass::DoDatabaseEvent1);
    database->OnTransactionFailed = TNotifyEvent::Bind(this, &TPlayerClass::DoDatabaseEvent2);
    database->OnOpened = TNotifyEvent::Bind(this, &TPlayerClass::DoDatabaseEvent3);
    database->OnClosed = TNotifyEvent::Bind(this, &TPlayerClass::DoDatabaseEvent4);
    database->OnFavoritesChanged = TNotifyEvent::Bind(this, &TPlayerClass::DatabaseFavoritesChanged);
    database->OnColorListsRepaired = TNotifyEvent::Bind(this, &TPlayerClass::ReloadDeviceFavorites);
}

bool TPlayerClass::OpenDatabase() {
    if (!m_Database)
        return false;
    if (m_Database->IsConnected())
        return true;
    if (!m_Database->OpenExistingDatabase() && !m_Database->RecreateDatabase())
        return false;
    m_Database->RestoreFavoritesFromFiles();
    return true;
}

void TPlayerClass::CloseDatabase() {
    if (m_Database)
        m_Database->SetConnected(false);
}

void TPlayerClass::DoDatabaseEvent1(TObject*, const std::string& text, int percent) {
    if (OnDatabaseEvent1)
        OnDatabaseEvent1(this, text, percent);
}

void TPlayerClass::DoDatabaseEvent2(TObject*) {
    if (OnDatabaseEvent2)
        OnDatabaseEvent2(this);
}

// ---------------------------------------------------------------- the share

void TPlayerClass::ProductFound(TObject*) {
    const char drive = m_Pinger ? m_Pinger->GetDrive() : GetKivLinkMediaDrive();
    const uint8_t kind = IdentifiyProductConnected(drive);
    const std::string name = GetProductName();
    bool connected = false;
    if (kind == 3 && AnsiSameText(name, "KivMedia 1")) {
        connected = true;
    } else if ((kind == 0 || kind == 1) &&
               (AnsiSameText(name, "KivMaster 5") || AnsiSameText(name, "KivSound 5"))) {
        UpdateProductNameString(ProductNameArray[kind]);
        connected = true;
    }
    if (connected)
        SetMediaDriveAvailable(true);
}

void TPlayerClass::ProductLost(TObject*) {
    SetMediaDriveAvailable(false);
}

void TPlayerClass::SetMediaDriveAvailable(bool available) {
    m_MediaDriveAvailable = available;
    WriteColorLimitsFile();
    if (!available)
        FreeSac();
    else if (m_Sac)
        RestartSac(nullptr, 0, 0);
    else
        CreateSac();

    bool reloadLocations = false;
    TMediaDriveChangedEvent afterChange;
    if (OnMediaDriveChanging)
        OnMediaDriveChanging(this, available, afterChange, reloadLocations);
    if (reloadLocations)
        if (auto* media = dynamic_cast<TMusicPhotoDatabase*>(m_Database))
            media->LoadLocationFilter(available);
    if (reloadLocations && available && m_Database) {
        int flags[4] = {0, 0, 0, 0};
        m_Database->ReadColorChangeFlags(flags[0], flags[1], flags[2], flags[3]);
        std::copy(std::begin(flags), std::end(flags), ColorChangeFlags);
        if (std::find(std::begin(flags), std::end(flags), 1) != std::end(flags) && OnColorListsChanged)
            OnColorListsChanged(nullptr);
        ReloadDeviceFavorites(this);
    }
    if (afterChange)
        afterChange(this, available);
}

// The centre (product type 1) reads the colour limits from the special
// favourites file; on a PC they live in the registry, so the PC hands them on
// whenever the share comes or goes. Other lines of the file stay.
void TPlayerClass::WriteColorLimitsFile() {
    const uint8_t type = ProductType();
    if (type != 0 && type != 2)
        return;
    auto lines = ReadKivSpecialFavFile();
    for (int32_t color = 1; color <= 4; ++color) {
        int32_t limit = DefaultColorLimit;
        int32_t enabled = DefaultColorLimitEnabled;
        ReadColorLimits(color, limit, enabled);
        const TColorLimitNames& names = ColorLimitNames[color - 1];
        lines->SetValue(names.FileEnabled, std::to_string(enabled));
        lines->SetValue(names.FileLimit, std::to_string(limit));
    }
    if (!WriteKivSpecialFavFile(*lines))
        DWriteLn(this, "SetMediaDriveAvailable: the special favourites file was not written");
}

// ---------------------------------------------------------------- the channel

void TPlayerClass::CreateSac() {
    CreateSacOfClass([] { return std::make_unique<TKivLinkMediaSac>(); });
}

void TPlayerClass::CreateSacOfClass(const TKivLinkMediaSacClass& sacClass) {
    FreeSac();
    m_Sac = sacClass();
    StartSacListening();
}

void TPlayerClass::StopChannelNotices() {
    if (m_Timer)
        m_Timer->Remove(RestartEvent());
    if (m_Sac) {
        m_Sac->OnChange.Clear();
        m_Sac->OnJobStopped.Clear();
    }
    if (m_Pinger) {
        m_Pinger->OnProductReachable.Clear();
        m_Pinger->OnDriveLost.Clear();
    }
}

void TPlayerClass::FreeSac() {
    // A restart scheduled for this channel must not reach its successor.
    if (m_Timer)
        m_Timer->Remove(RestartEvent());
    m_Sac.reset();
}

void TPlayerClass::StartSacListening() {
    if (!m_Sac)
        return;
    std::string name;
    GetFavoritesPropertyName(name);
    m_Sac->Add(name);
    m_Sac->OnChange = TKivLinkMediaSacChangeEvent::Bind(this, &TPlayerClass::SacChanged);
    m_Sac->OnJobStopped = TNotifyEvent::Bind(this, &TPlayerClass::RestartSacNotification);
}

void TPlayerClass::SacChanged(TObject*, const std::string& propertyName, TKivlinkMediaSacStream& stream) {
    std::string name;
    GetFavoritesPropertyName(name);
    if (propertyName != name)
        return;
    DWriteLn(this, "SacChanged: Update XVM favorites");
    if (!m_DeviceFavorites)
        m_DeviceFavorites = std::make_unique<TKivlinkMediaSacStream>();
    m_DeviceFavorites->LoadFromStream(stream);
    if (std::all_of(std::begin(ColorChangeFlags), std::end(ColorChangeFlags),
                    [](int32_t f) { return f == 0; }) &&
        OnDeviceFavoritesChanged)
        OnDeviceFavoritesChanged(this);
}

bool TPlayerClass::ApplyDeviceFavorites() {
    std::unique_ptr<TKivlinkMediaSacStream> favorites = std::move(m_DeviceFavorites);
    if (!favorites || !OpenDatabase())
        return false;
    try {
        favorites->SetPosition(0);
        m_Database->ApplyDeviceFavorites(*favorites);
    } catch (const std::exception& e) {
        // A refused stream: the database changed nothing.
        DWriteLn(this, std::string("ApplyDeviceFavorites: ") + e.what());
        return false;
    }
    return true;
}

void TPlayerClass::DatabaseFavoritesChanged(TObject*) {
    DWriteLn(this, "DatabaseXVMFavoritesChanged");
    if (!m_Sac || !m_Database)
        return;
    TKivlinkMediaSacStream stream;
    m_Database->SaveDeviceFavorites(stream);
    std::string name;
    GetFavoritesPropertyName(name);
    m_Sac->Notify(name, stream);
}

void TPlayerClass::ReloadDeviceFavorites(TObject*) {
    if (!m_Sac)
        return;
    TKivlinkMediaSacStream stream;
    try {
        std::string name;
        GetFavoritesPropertyName(name);
        m_Sac->GetProperty(name, stream);
        if (OpenDatabase()) {
            m_Database->ApplyDeviceFavorites(stream);
            m_ChangeLog->Clear();
        }
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("ReloadDeviceFavorites: ") + e.what());
    }
}

void TPlayerClass::RestartSacNotification(TObject*) {
    const TKivTimerEvent restart = RestartEvent();
    if (m_Timer->Contains(restart))
        m_Timer->Remove(restart);
    m_Timer->Add(nullptr, static_cast<int64_t>(GetTickCount64()) + SacRestartDelayMs, restart, 0);
}

void TPlayerClass::RestartSac(TObject*, int64_t, intptr_t) {
    if (!m_Sac || !ChannelProduct() || !IsKivLinkMediaDriveAvaliable())
        return;
    m_Sac->RemoveCurrentJob();
    StartSacListening();
    DWriteLn(this, "RESTART SAC STARTED");
}

// ---------------------------------------------------------------- colour lists

void TPlayerClass::ReadColorLimits(int32_t colorIndex, int32_t& limit, int32_t& enabled) {
    const uint8_t type = ProductType();
    const bool known = colorIndex >= 1 && colorIndex <= 4;
    const TColorLimitNames* names = known ? &ColorLimitNames[colorIndex - 1] : nullptr;
    if (type == 2 || type == 0) {
        enabled = DefaultColorLimitEnabled;
        limit = DefaultColorLimit;
        Platform::TRegistry registry;
        if (names && registry.OpenKey(ColorLimitsKey, true)) {
            bool on = false;
            int32_t value = 0;
            // A value of another type counts as missing.
            if (registry.TryReadBool(names->RegistryEnabled, on))
                enabled = on ? 1 : 0;
            if (registry.TryReadInteger(names->RegistryLimit, value))
                limit = value;
        }
    } else if (type == 1) {
        auto lines = ReadKivSpecialFavFile();
        if (lines->Count() == 0) {
            enabled = DefaultColorLimitEnabled;
            limit = DefaultColorLimit;
        }
        if (names && lines->IndexOfName(names->FileEnabled) >= 0)
            enabled = FileNumber(lines->GetValue(names->FileEnabled), DefaultColorLimitEnabled);
        if (names && lines->IndexOfName(names->FileLimit) >= 0)
            limit = FileNumber(lines->GetValue(names->FileLimit), DefaultColorLimit);
    } else {
        return;
    }
    limit = std::max(limit, 0);
    enabled = std::max(enabled, 0);
}

bool TPlayerClass::EnforceColorLimit(int32_t colorIndex, TDbIdList* newEntries) {
    bool result = false;
    int32_t limit = DefaultColorLimit;
    int32_t enabled = DefaultColorLimitEnabled;
    const int newCount = newEntries ? newEntries->Count() : 0;
    ReadColorLimits(colorIndex, limit, enabled);
    const TDbId list(FavoriteViewId, colorIndex, -1);
    int existing = GetGroupFileCount(list);
    if (enabled != 1)
        return false;
    // The last Limit new entries stay.
    auto dropFirstNew = [&] {
        if (newEntries && newCount > limit)
            for (int k = 0; k < newCount - limit; ++k) newEntries->Delete(0);
    };
    if (existing == 0) {
        dropFirstNew();
        return false;
    }
    if (newCount + existing > limit) {
        while (newCount + existing > limit && existing > 0) {
            result = true;
            // A removal that fails would fail again: leave rather than spin.
            if (!DeleteFirstEntry(list))
                break;
            --existing;
        }
        dropFirstNew();
    }
    return result;
}

void TPlayerClass::UpdateChangeLog(int32_t code) {
    if (!m_Database)
        return;
    if (code >= 1 && code <= 4)
        m_Database->RemoveChangeLogEntry(*m_ChangeLog, ColorListGuidField(code));
    else if (code == -1)
        m_Database->WriteChangeLog(*m_ChangeLog);
}

void TPlayerClass::ClearLastPlayedColorItem(uint8_t colorIndex) {
    if (colorIndex < 1 || colorIndex > 4)
        return;
    const std::string key = LastPlayedColorKeys[colorIndex - 1];
    std::string folder;
    GetDataFolder(folder);
    const std::string fileName = folder + LastPlayedColorItemFileName;
    if (!KivFileExists(fileName))
        return;
    TMusicStringList list;
    list.LoadFromFile(fileName);
    const int index = list.IndexOfName(key);
    if (index < 0)
        return;
    list.DeleteAndFree(index);
    list.SaveToFile(fileName);
}
