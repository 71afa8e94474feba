// TSources continued: the options of "System" (which sources exist), the
// stored arrangement, partners, looks and the arrows.

#include <algorithm>
#include <cstring>

#include "Platform/System/Clock.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcSystemProxy.h"
#include "Player/Sources/CdAutoplay.h"
#include "Player/Sources/Sources.h"
#include "SharedIpc/KivIPC.h"

namespace {

using TConfig = std::array<uint8_t, TSources::ConfigSize>;

TConfig DefaultConfig(int kind) {
    switch (kind) {
        case 3:
            return {17, 6, 20, 19, 0, 3, 2, 8};
        case 4:
        case 6:
            return {17, 6, 20, 19, 0, 0, 7, 8};
        case 5:
        case 7:
            return {17, 6, 20, 19, 7, 3, 2, 8};
        default:
            return {17, 6, 20, 19, 0, 0, 0, 8};
    }
}

bool Holds(const TConfig& config, uint8_t code) {
    return std::find(config.begin(), config.end(), code) != config.end();
}

// An old arrangement gains PHOTO and Q.Waves at its first empty places (the
// last places when none is left before them).
void AddPhotoAndWaves(TConfig& config) {
    bool hasPhoto = Holds(config, 20);
    bool hasWaves = Holds(config, 19);
    if (hasPhoto && hasWaves)
        return;
    auto firstFree = [&config] {
        for (int i = 0; i < TSources::ConfigSize - 1; ++i)
            if (config[i] == 0)
                return i;
        return -1;
    };
    if (!hasPhoto && !hasWaves && firstFree() < 0) {
        config[14] = 20;
        config[15] = 19;
        return;
    }
    for (uint8_t code : {uint8_t{20}, uint8_t{19}}) {
        if (Holds(config, code))
            continue;
        int place = firstFree();
        config[place < 0 ? TSources::ConfigSize - 1 : place] = code;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void TSources::OptionsChanged(TObject*, PKivIpcMessage message) {
    TSystemOption option = message ? RecordFromPayload<TSystemOption>(KivIpcLayout::MessagePayload(message))
                                   : m_SystemProxy->Option();
    int32_t ints[9];
    std::memcpy(ints, &option, sizeof ints);
    m_SourceControl->LogFmt("Option ProxyActive:%d LinkAudio:%d LinkVideo:%d Video:%d Dvd:%d",
                            {ints[0], ints[1], ints[2], ints[3], ints[4]});
    int oldKind = OptionKind();
    m_LastVolume = m_SystemProxy->Sound().Volume;
    m_AvDisabled = ints[8] == 1;

    bool changed = false;
    for (uint8_t code : {17, 6, 20, 19}) changed |= AddSource(code);
    if (m_LocalSystem)
        changed |= RemoveSource(8);
    else
        changed |= AddSource(8);
    struct TGroup {
        int32_t Option;
        bool* Bit;
        std::vector<uint8_t> Codes;
    };
    TGroup groups[] = {{ints[1], &m_LinkAudio, {2, 3, 5, 16}},
                       {ints[2], &m_LinkVideo, {4, 11, 9, 10, 12, 1}},
                       {ints[3], &m_PcVideo, {7}},
                       {ints[4], &m_PcDvd, {18}}};
    for (TGroup& group : groups) {
        bool on = group.Option == 1;
        if (on == *group.Bit)
            continue;
        *group.Bit = on;
        for (uint8_t code : group.Codes) changed |= on ? AddSource(code) : RemoveSource(code);
    }

    int newKind = OptionKind();
    uint64_t now = Platform::Clock().Ticks();
    if (m_OptionsSeen) {
        if (changed || (oldKind == 0) != (newKind == 0)) {
            Panel.SelectPage(0);
            if ((oldKind == 0) == (newKind == 0)) {
                // A burst of option records at start-up reloads; a later
                // change keeps the arrangement the user sees.
                if (now - m_LastOptionsTick < OptionsReloadMs)
                    LoadConfig(newKind);
            } else {
                SaveConfig(oldKind);
                LoadConfig(newKind);
            }
            Panel.SelectPage(2);
        }
    } else {
        m_OptionsSeen = true;
        LoadConfig(newKind);
        Panel.PostStartMessage();
    }
    m_LastOptionsTick = now;
}

bool TSources::RegisterProgram(const char* node, bool dvd) {
    if (!m_Bus)
        return false;
    std::string application;
    if (!m_Bus->ReadClientRegistration(node, application) || application.empty())
        return false;
    std::string program = TKivIpc::ResolveProgramPath(application);
    if (program.empty())
        program = application;
    if (dvd)
        RegisterDvd(program, "/playDVD");
    else
        RegisterAudioCd(program, "/play");
    return true;
}

bool TSources::AddSource(uint8_t code) {
    if (FindByCode(code))
        return false;
    if (code == 6 && !RegisterProgram("VoRu", false))
        return false;
    if (code == 18 && !RegisterProgram("PcDvd", true))
        return false;
    m_AllSources.push_back(std::make_unique<TVirtualSource>(*this, code));
    return true;
}

bool TSources::RemoveSource(uint8_t code) {
    TSource* source = FindByCode(code);
    if (!source || code == 0)
        return false;
    if (code == 6)
        UnregisterAudioCd();
    if (code == 18)
        UnregisterDvd();
    if (source == m_ActiveSource) {
        m_SourceControl->DeactivateSource(NodeIdOf(*source), -1, -1, TSourceSend::Notify);
        m_ActiveSource = nullptr;
    }
    if (source == m_PreviousSource)
        m_PreviousSource = nullptr;
    if (source == m_PendingSource)
        m_PendingSource = nullptr;
    if (source == m_Dragged)
        m_Dragged = nullptr;
    for (int i = 0; i < SlotCount; ++i) {
        if (m_Alternates[i] == source)
            m_Alternates[i] = m_EmptySource;
        if (m_Slots[i] == source) {
            m_Slots[i] = m_Alternates[i];
            m_Alternates[i] = m_EmptySource;
        }
    }
    auto it = std::find_if(m_AllSources.begin(), m_AllSources.end(),
                           [&](const std::unique_ptr<TSource>& entry) { return entry.get() == source; });
    m_AllSources.erase(it);
    return true;
}

// ---------------------------------------------------------------------------
// The stored arrangement

std::string TSources::ConfigName(int kind) {
    return kind != 0 ? "SourceConfigKivLinkPC" : "SourceConfig";
}

void TSources::LoadConfig(int kind) {
    if (kind < 0)
        kind = OptionKind();
    std::string name = ConfigName(kind);
    TConfig config{};
    if (ReadPlayerBinary(name + ".old", config.data(), ConfigSize)) {
        AddPhotoAndWaves(config);
        WritePlayerBinary(name, config.data(), ConfigSize);
    }
    DeletePlayerValue(name + ".old");

    if (ReadPlayerBinary(name, config.data(), ConfigSize)) {
        for (uint8_t& code : config)
            if (code != 0 && !FindByCode(code))
                code = 0;
    } else {
        config = DefaultConfig(kind);
    }

    m_Slots.fill(m_EmptySource);
    m_Alternates.fill(m_EmptySource);
    std::vector<TSource*> placed;
    for (int i = 0; i < ConfigSize; ++i) {
        TSource* source = config[i] ? FindByCode(config[i]) : nullptr;
        if (!source || std::find(placed.begin(), placed.end(), source) != placed.end())
            source = m_EmptySource;
        else
            placed.push_back(source);
        if (i < SlotCount) {
            m_Slots[i] = source;
        } else if (m_Slots[i - SlotCount] == m_EmptySource) {
            m_Slots[i - SlotCount] = source;
        } else {
            m_Alternates[i - SlotCount] = source;
        }
    }
    RefreshLooks();
}

void TSources::SaveConfig(int kind) {
    if (kind < 0)
        kind = OptionKind();
    TConfig config{};
    for (int i = 0; i < SlotCount; ++i) {
        config[i] = m_Slots[i] ? m_Slots[i]->Code : 0;
        config[i + SlotCount] = m_Alternates[i] ? m_Alternates[i]->Code : 0;
    }
    WritePlayerBinary(ConfigName(kind), config.data(), ConfigSize);
}

// ---------------------------------------------------------------------------
// Partners, looks and arrows

int TSources::SlotOf(const TSource* source) const {
    if (!source || source == m_EmptySource)
        return -1;
    for (int i = 0; i < SlotCount; ++i)
        if (m_Slots[i] == source || m_Alternates[i] == source)
            return i;
    return -1;
}

TSource* TSources::PartnerOf(const TSource* source) const {
    int slot = SlotOf(source);
    if (slot < 0)
        return nullptr;
    TSource* partner = m_Slots[slot] == source ? m_Alternates[slot] : m_Slots[slot];
    return partner == m_EmptySource ? nullptr : partner;
}

bool TSources::IsFree(const TSource* source) const {
    return source && source != m_EmptySource && SlotOf(source) < 0;
}

void TSources::RefreshLook(TSource* source) {
    if (source == m_EmptySource)
        return;
    bool arrows = PartnerOf(source) != nullptr;
    source->GetKey()->SetArrows(arrows);
    if (TPaletteAsset* item = source->PaletteItemIfMade()) {
        item->SetFree(IsFree(source));
        item->SetArrows(arrows);
    }
}

void TSources::RefreshLooks() {
    for (const auto& source : m_AllSources) RefreshLook(source.get());
}

void TSources::SwapWithPartner(TSource* source, TSourceAsset* item, int direction) {
    if (!item)
        return;
    if (direction < 0)
        item->SetLeftLatched(false);
    else
        item->SetRightLatched(false);
    TSource* partner = PartnerOf(source);
    if (!partner)
        return;
    int slot = SlotOf(source);
    std::swap(m_Slots[slot], m_Alternates[slot]);
    TSourceAsset* replacement =
        item == source->GetKey() ? partner->GetKey() : static_cast<TSourceAsset*>(partner->GetPaletteItem());
    RefreshLook(source);
    RefreshLook(partner);
    Panel.ReplaceWithRotation(item, replacement, direction);
    Panel.Repaint();
}
