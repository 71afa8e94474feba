// The ALSA backend: the simple mixer element "Master" of the "default" card.
// Its poll descriptors sit in the owner thread's loop (an fd watch); events
// are taken there and reported as one posted change, so no thread of ours or
// of a sound server ever reaches the caller.

#include <alsa/asoundlib.h>

#include <algorithm>
#include <vector>

#include "Platform/Audio/MasterVolume.h"

namespace Platform {

namespace {

// A machine without a card makes ALSA print its failed opens; the caller
// learns the outcome from Found().
void SilentErrors(const char*, int, const char*, int, const char*, ...) {}

class TAlsaMasterVolume : public TMasterVolume {
public:
    TAlsaMasterVolume() {
        snd_lib_error_set_handler(SilentErrors);
        if (snd_mixer_open(&m_Mixer, 0) < 0) {
            m_Mixer = nullptr;
            return;
        }
        snd_mixer_selem_id_t* id = nullptr;
        if (snd_mixer_attach(m_Mixer, "default") < 0 ||
            snd_mixer_selem_register(m_Mixer, nullptr, nullptr) < 0 || snd_mixer_load(m_Mixer) < 0 ||
            snd_mixer_selem_id_malloc(&id) < 0) {
            Close();
            return;
        }
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, "Master");
        m_Element = snd_mixer_find_selem(m_Mixer, id);
        snd_mixer_selem_id_free(id);
        long minimum = 0;
        long maximum = 0;
        if (!m_Element || !snd_mixer_selem_has_playback_volume(m_Element) ||
            snd_mixer_selem_get_playback_volume_range(m_Element, &minimum, &maximum) < 0 ||
            maximum <= minimum) {
            Close();
            return;
        }
        m_Minimum = minimum;
        m_Maximum = maximum;
        snd_mixer_elem_set_callback_private(m_Element, this);
        snd_mixer_elem_set_callback(m_Element, ElementChanged);
        WatchDescriptors();
    }
    ~TAlsaMasterVolume() override { Close(); }

    bool Found() const override { return m_Element != nullptr; }

    bool Read(TMasterState& state) override {
        if (!m_Element)
            return false;
        state = TMasterState{};
        bool mono = snd_mixer_selem_is_playback_mono(m_Element);
        snd_mixer_selem_channel_id_t left = mono ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT;
        long value = 0;
        if (snd_mixer_selem_has_playback_channel(m_Element, left)) {
            if (snd_mixer_selem_get_playback_volume(m_Element, left, &value) < 0)
                return false;
            state.HasLeft = true;
            state.Left = ToScale(value);
        }
        if (!mono && snd_mixer_selem_has_playback_channel(m_Element, SND_MIXER_SCHN_FRONT_RIGHT)) {
            if (snd_mixer_selem_get_playback_volume(m_Element, SND_MIXER_SCHN_FRONT_RIGHT, &value) < 0)
                return false;
            state.HasRight = true;
            state.Right = ToScale(value);
        }
        if (snd_mixer_selem_has_playback_switch(m_Element)) {
            int on = 0;
            if (snd_mixer_selem_get_playback_switch(m_Element, left, &on) < 0)
                return false;
            // The switch is on while sound plays: an inverted mute.
            state.MuteValue = on ? 1 : 0;
            state.MuteInverted = true;
        }
        return state.HasLeft || state.HasRight;
    }

    bool SetLevel(TMasterChannel channel, uint32_t level) override {
        if (!m_Element)
            return false;
        bool mono = snd_mixer_selem_is_playback_mono(m_Element);
        snd_mixer_selem_channel_id_t id;
        if (channel == TMasterChannel::Left)
            id = mono ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT;
        else if (mono)
            return false;
        else
            id = SND_MIXER_SCHN_FRONT_RIGHT;
        if (!snd_mixer_selem_has_playback_channel(m_Element, id))
            return false;
        return snd_mixer_selem_set_playback_volume(m_Element, id, FromScale(level)) >= 0;
    }

    bool SetMuteValue(int32_t value) override {
        if (!m_Element || value < 0 || !snd_mixer_selem_has_playback_switch(m_Element))
            return false;
        return snd_mixer_selem_set_playback_switch_all(m_Element, value != 0 ? 1 : 0) >= 0;
    }

private:
    static int ElementChanged(snd_mixer_elem_t* element, unsigned int mask) {
        auto* self = static_cast<TAlsaMasterVolume*>(snd_mixer_elem_get_callback_private(element));
        if (self && (mask & SND_CTL_EVENT_MASK_VALUE) != 0)
            self->QueueChange();
        return 0;
    }

    void WatchDescriptors() {
        int count = snd_mixer_poll_descriptors_count(m_Mixer);
        if (count <= 0)
            return;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        count = snd_mixer_poll_descriptors(m_Mixer, fds.data(), static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            // Inside the loop's wait: take the events (which runs ElementChanged,
            // and that only posts), nothing else.
            int token = AddFdWatch(fds[static_cast<size_t>(i)].fd, [this] { HandleEvents(); });
            if (token != 0)
                m_Watches.push_back(token);
        }
    }

    // A mixer that fails to take its events (the card went away) would keep its
    // descriptors readable and spin the loop: its watches go, and the element
    // keeps answering from what it last knew.
    void HandleEvents() {
        if (snd_mixer_handle_events(m_Mixer) < 0)
            RemoveWatches();
    }

    void RemoveWatches() {
        for (int token : m_Watches) RemoveFdWatch(token);
        m_Watches.clear();
    }

    void Close() {
        RemoveWatches();
        m_Element = nullptr;
        if (m_Mixer)
            snd_mixer_close(m_Mixer);
        m_Mixer = nullptr;
    }

    uint32_t ToScale(long value) const {
        long clamped = std::clamp(value, m_Minimum, m_Maximum);
        return static_cast<uint32_t>(
            ((clamped - m_Minimum) * int64_t(MasterLevelMax) + (m_Maximum - m_Minimum) / 2) /
            (m_Maximum - m_Minimum));
    }
    long FromScale(uint32_t level) const {
        int64_t scaled = std::min<uint32_t>(level, MasterLevelMax);
        return m_Minimum + static_cast<long>((scaled * (m_Maximum - m_Minimum) + MasterLevelMax / 2) /
                                             int64_t(MasterLevelMax));
    }

    snd_mixer_t* m_Mixer = nullptr;
    snd_mixer_elem_t* m_Element = nullptr;  // owned by m_Mixer
    long m_Minimum = 0;
    long m_Maximum = 0;
    std::vector<int> m_Watches;
};

}  // namespace

std::unique_ptr<TMasterVolume> OpenAlsaMasterVolume() {
    return std::make_unique<TAlsaMasterVolume>();
}

}  // namespace Platform
