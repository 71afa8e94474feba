#pragma once
// The records of the bus node "SourceControl" and of the source nodes it
// drives: what other programs send to it, what it sends to a source, and what
// a source publishes for its proxies. Fixed layout, little-endian, without
// padding, checked by static_asserts. The records with a byte field in the
// middle are packed: read their fields by value, never through a pointer or
// reference. Readers take records out of payloads with RecordFromPayload
// (SystemRecords.h) after the handler checked the least size.

#include <cstddef>
#include <cstdint>

#include "Player/Nodes/SystemRecords.h"

// Payload of every remote key ("Play", "Digit", ...). Target 0 means the
// focused source; Extra is the digit of "Digit" and "ShiftDigit".
struct TSourceKey {
    int32_t Sender;
    int32_t Target;
    int32_t Extra;
    int32_t Key;
};

#pragma pack(push, 1)
// "Activate": Mode 1 activates, anything else deactivates. NextId (a
// deactivation's next source): 0 lets the node choose, -1 names none. The
// parameters belong to the sources; Param1 also serves as the Mode of a
// close or hide.
struct TSourceActivate {
    int32_t SourceId;
    int32_t Mode;
    int32_t Param1;
    int32_t Param2;
    int32_t Param3;
    int32_t NextId;
    uint8_t Param4;
    int32_t Param5;
    int32_t Param6;
    int32_t Param7;
};

// "Open" to a source: the activation's parameters of the same names.
struct TSourceOpen {
    int32_t Param1;
    int32_t Param2;
    int32_t Param3;
    uint8_t Param4;
    int32_t Param5;
    int32_t Param6;
    int32_t Param7;
};
#pragma pack(pop)

// "Close" to a source; NextId is 0 when it named the closed source itself.
struct TSourceClose {
    int32_t Mode;
    int32_t NextId;
};

// "Hide" to a source.
struct TSourceHide {
    int32_t Mode;
    int32_t SourceId;
};

// "Focus": Mode 1 focuses the source, anything else unfocuses it.
struct TSourceFocus {
    int32_t SourceId;
    int32_t Mode;
};

// "Construct": Action 1 starts the source's program, anything else sends it
// "Destroy". Flag is carried for the sender and not used.
struct TSourceConstruct {
    int32_t SourceId;
    int32_t Action;
    int32_t Flag;
};

// A source's "Audio" property and "OnAudio" notification.
struct TSourceAudio {
    int32_t Type1;
    int32_t Type2;
};

struct TSourceDisplay {
    int32_t Hidden;
    int32_t Window;
    int32_t Fullscreen;
};

struct TSourcePicture {
    int32_t Contrast;
    int32_t Brightness;
    int32_t Color;
};

struct TSourceVideo {
    int32_t Video;
    int32_t Further;
};

// A source's "Status" property and "OnStatus" notification: eight Int32,
// then a short string (a length byte and up to 255 characters).
struct TSourceStatus {
    int32_t Position;
    int32_t MediaPosition;
    int32_t Activity;
    int32_t Blanking;
    int32_t Tuning;
    int32_t RecordingSource;
    int32_t RecordingTarget;
    int32_t Random;
    uint8_t FormattedLength;
    char Formatted[255];
};

static_assert(sizeof(TSourceKey) == 16);
static_assert(sizeof(TSourceActivate) == 37);
static_assert(offsetof(TSourceActivate, NextId) == 20);
static_assert(offsetof(TSourceActivate, Param4) == 24);
static_assert(offsetof(TSourceActivate, Param5) == 25);
static_assert(offsetof(TSourceActivate, Param7) == 33);
static_assert(sizeof(TSourceOpen) == 25);
static_assert(offsetof(TSourceOpen, Param4) == 12);
static_assert(offsetof(TSourceOpen, Param7) == 21);
static_assert(sizeof(TSourceOpen) == sizeof(TSystemBeforeOpen::OpenRecord));
static_assert(sizeof(TSourceClose) == 8);
static_assert(sizeof(TSourceHide) == 8);
static_assert(sizeof(TSourceFocus) == 8);
static_assert(sizeof(TSourceConstruct) == 12);
static_assert(sizeof(TSourceAudio) == 8);
static_assert(sizeof(TSourceDisplay) == 12);
static_assert(sizeof(TSourcePicture) == 12);
static_assert(sizeof(TSourceVideo) == 8);
static_assert(sizeof(TSourceStatus) == 288);
static_assert(offsetof(TSourceStatus, FormattedLength) == 32);

// The least each command needs; a shorter payload is ignored (and a call of
// it not answered). "RBSystemRestart" and "DebugLowSpeed" take exactly their
// size.
constexpr uint32_t FocusMinSize = sizeof(TSourceFocus);
constexpr uint32_t ActivateMinSize = sizeof(TSourceActivate);
constexpr uint32_t ConstructMinSize = sizeof(TSourceConstruct);
constexpr uint32_t SourceKeyMinSize = sizeof(TSourceKey);
constexpr uint32_t RBSystemRestartSize = 4;
constexpr uint32_t DebugLowSpeedSize = sizeof(TSourceKey);
// "OnOpen" of a source with more than this carries a mode in its second Int32.
constexpr uint32_t OnOpenModeMinSize = 12;
constexpr uint32_t OnCloseModeMinSize = 4;
// The proxy's notifications.
constexpr uint32_t OnAudioMinSize = 8;
constexpr uint32_t OnDisplayMinSize = 12;
constexpr uint32_t OnPictureMinSize = 12;
constexpr uint32_t OnVideoMinSize = 8;
constexpr uint32_t OnStatusMinSize = sizeof(TSourceStatus);
