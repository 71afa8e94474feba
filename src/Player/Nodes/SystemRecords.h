#pragma once
// The records of the bus node "System": what every program of the suite sends
// to it, reads from its properties and hears in its notifications. Fixed
// layout, little-endian, without padding, checked by static_asserts. Records of
// Int32 fields only keep their natural alignment (so their fields may be
// addressed); the open question, 33 bytes with an Int32 at +29, is packed.
//
// Readers take records out of payloads with RecordFromPayload, which copies
// what is there and zero-fills the rest, so a short payload never reads past
// its end; the handlers check each command's minimum size before that.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

static_assert(std::endian::native == std::endian::little, "the bus records are little-endian");

// "Option" property and command. Option -1 marks the record as not valid.
// Option2, Distribution and the further fields belong to the link hardware and
// are carried unchanged.
struct TSystemOption {
    int32_t Option;
    int32_t Option2;
    int32_t Distribution;
    int32_t Further[6];
};

// "Sound" property and command; -1 in a field: not supported (in a command:
// leave it as it is).
struct TSystemSound {
    int32_t Volume;  // 0..255
    int32_t Bass;
    int32_t Treble;
    int32_t Balance;
    int32_t Loudness;
    int32_t Speaker;  // 1: muted
    int32_t Headphone;
    int32_t Further[2];
};

struct TSystemTimer {
    int32_t Enable;
};

struct TSystemDebugRavelbus {
    int32_t EnableCount;
};

// "BeforeOpen" request and reply (the reply is zero except Allowed). Packed:
// read its fields by value, never through a pointer or reference.
#pragma pack(push, 1)
struct TSystemBeforeOpen {
    int32_t SourceId;
    uint8_t OpenRecord[25];  // the source control's open record, carried as bytes
    int32_t Allowed;
};
#pragma pack(pop)

struct TSystemBeforeClose {
    int32_t SourceId;
    int32_t Mode;
    int32_t NextId;
};

struct TSystemBeforeCloseReply {
    uint8_t Zero[12];
    int32_t Allowed;
};

// The payload of every sound key ("VolumeUp", "MuteSpeaker", ...).
struct TSystemSoundKey {
    int32_t Sender;
    int32_t Extra;
};

// "DebugRavelbusTransmit": this head, then Size telegram bytes.
struct TSystemRavelbusTransmit {
    int32_t ToRB;
    int32_t ToPC;
    int32_t Size;
};

// "OnDebugRavelbusReceive": this head, Length telegram bytes, one zero byte.
struct TSystemRavelbusReceive {
    int32_t Direction;
    int32_t Length;
};

static_assert(sizeof(TSystemOption) == 36);
static_assert(sizeof(TSystemSound) == 36);
static_assert(offsetof(TSystemSound, Speaker) == 20);
static_assert(sizeof(TSystemTimer) == 4);
static_assert(sizeof(TSystemDebugRavelbus) == 4);
static_assert(sizeof(TSystemBeforeOpen) == 33);
static_assert(offsetof(TSystemBeforeOpen, Allowed) == 29);
static_assert(sizeof(TSystemBeforeClose) == 12);
static_assert(sizeof(TSystemBeforeCloseReply) == 16);
static_assert(offsetof(TSystemBeforeCloseReply, Allowed) == 12);
static_assert(sizeof(TSystemSoundKey) == 8);
static_assert(sizeof(TSystemRavelbusTransmit) == 12);
static_assert(sizeof(TSystemRavelbusReceive) == 8);

// The least each command needs; a shorter payload is ignored (and a call of it
// not answered).
constexpr uint32_t BeforeOpenMinSize = 29;
constexpr uint32_t BeforeCloseMinSize = 12;
constexpr uint32_t SoundKeyMinSize = 8;
constexpr uint32_t DebugRavelbusReceiveMinSize = 4;
// "DebugRavelbusTransmit" needs more than its head.
constexpr uint32_t RavelbusTransmitMinSize = sizeof(TSystemRavelbusTransmit) + 1;

// A record from the front of payload: the bytes present, zero for the rest.
template <class T>
T RecordFromPayload(std::span<const uint8_t> payload) {
    T record;
    std::memset(&record, 0, sizeof record);
    if (!payload.empty())
        std::memcpy(&record, payload.data(), std::min(payload.size(), sizeof record));
    return record;
}
