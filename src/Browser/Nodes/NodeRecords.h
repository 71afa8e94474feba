#pragma once
// The records of the browser's bus nodes: what the player front end's source
// control reads from a browser source and sends to it, the "GUI" records the
// browser and the panel publish, and the three messages of the tray agent's
// sync service. All integers are 32-bit little-endian.
//
// The source and GUI records hold Int32 fields only and keep their natural
// alignment; readers copy them out of a payload with CopyRecord, which
// zero-fills what a short payload lacks. The sync records are written byte by
// byte (PutInt32, PutShortString) into buffers whose layout the offsets below
// fix; bytes the records leave unspecified are zero.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the bus records are little-endian");

// Payload of every remote key command and of "DebugLowSpeed". Key: 0 press,
// 1 held (repeat), 2 release, 3 long press (made by the on-screen layer).
struct TIpcSourceKey {
    int32_t Sender;
    int32_t Target;
    int32_t Extra;
    int32_t Key;
};

struct TIpcSourcePicture {
    int32_t Contrast;
    int32_t Brightness;
    int32_t Color;
};

struct TIpcSourceDisplay {
    int32_t Hidden;
    int32_t Window;
    int32_t Fullscreen;
};

struct TIpcSourceVideo {
    int32_t Video;
    int32_t Reserved;
};

struct TIpcSourceAudio {
    int32_t Type1;
    int32_t Type2;
};

// "Status": eight Int32 and a short string (a length byte and up to 255
// bytes of UTF-8, cut on a character boundary by SetFormatted).
struct TIpcSourceStatus {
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

    void SetFormatted(std::string_view text);
    std::string GetFormatted() const { return std::string(Formatted, FormattedLength); }
};

// The browser's own "GUI" property, 80 bytes. Visible is derived at each
// publication from Panes and ViewShown.
struct TIpcBrowserGui {
    int32_t Visible;
    int32_t WindowOrder;
    int32_t Panes;
    int32_t ViewShown;
    int32_t MainWindow;
    uint8_t Reserved[60];
};

// The "GUI" property of the panel and of the navigator, 72 bytes; the browser
// reads Shown (+0), Window (+4), Value (+8) and Above (+68).
struct TIpcForeignGui {
    int32_t Shown;
    int32_t Window;
    int32_t Value;
    uint8_t Unused[56];
    int32_t Above;
};

// The navigator's display timeout state.
struct TIpcDisplayTimeout {
    int32_t Active;
    int32_t Reset;
};

static_assert(sizeof(TIpcSourceKey) == 16);
static_assert(sizeof(TIpcSourcePicture) == 12);
static_assert(sizeof(TIpcSourceDisplay) == 12);
static_assert(sizeof(TIpcSourceVideo) == 8);
static_assert(sizeof(TIpcSourceAudio) == 8);
static_assert(sizeof(TIpcSourceStatus) == 288);
static_assert(offsetof(TIpcSourceStatus, FormattedLength) == 32);
static_assert(sizeof(TIpcBrowserGui) == 80);
static_assert(offsetof(TIpcBrowserGui, MainWindow) == 16);
static_assert(sizeof(TIpcForeignGui) == 72);
static_assert(offsetof(TIpcForeignGui, Above) == 68);
static_assert(sizeof(TIpcDisplayTimeout) == 8);

// The "Open" record (kept verbatim, only its first int32 is read here), the
// "Close" record and the acknowledgements.
constexpr uint32_t ActivationRecordSize = 25;
constexpr uint32_t CloseRecordSize = 8;
constexpr uint32_t OpenAckSize = 12;
constexpr uint32_t CloseAckSize = 4;
constexpr uint32_t ReactivateSize = 29;
constexpr uint32_t PlayFileMinSize = 256;
constexpr uint32_t HideMinSize = 8;
constexpr uint32_t EdgeWindowsSize = 16;
constexpr uint32_t AudioVideoSize = 25;
constexpr uint32_t OverScanSize = 16;

// A record out of a payload: what is there, zero-filled behind.
template <class T>
T CopyRecord(std::span<const uint8_t> payload) {
    T record{};
    std::memcpy(&record, payload.data(), payload.size() < sizeof record ? payload.size() : sizeof record);
    return record;
}

inline int32_t GetInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void PutInt32(uint8_t* p, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// A 256-byte short string field: the length byte, then the text; the rest is
// zeroed. The text must fit (at most 255 bytes); the caller decides whether a
// longer one is cut or refused.
void PutShortString(uint8_t* field, std::string_view text);
std::string GetShortString(const uint8_t* field);
// The same for a field whose bytes past its text are zero (a fresh field, or
// one written only by this): it clears only what the old text held beyond
// the new one, so the field stays zero past its text.
void ReplaceShortString(uint8_t* field, std::string_view text);

// ---- the sync service of the tray agent ---------------------------------------

namespace SyncLayout {
constexpr uint32_t ShortStringSize = 256;
constexpr uint32_t MaxPathBytes = 255;

// "ipcSyncRegistration": Action (0 register, 1 unregister), ClientName.
constexpr uint32_t RegistrationAction = 0;
constexpr uint32_t RegistrationClientName = 4;
constexpr uint32_t RegistrationSize = 260;

// "ipcSyncCommand": Flag (1 byte, 3 zero bytes after it), Kind, Section,
// PcPath, DevicePath.
constexpr uint32_t CommandFlag = 0;
constexpr uint32_t CommandKind = 4;
constexpr uint32_t CommandSection = 8;
constexpr uint32_t CommandPcPath = 12;
constexpr uint32_t CommandDevicePath = 268;
constexpr uint32_t CommandSize = 524;

// "ipcSyncCommands": a head (CapacityMark, Section, Count, Size) and entries
// of PcPath and DevicePath.
constexpr uint32_t BatchCapacityMark = 0;
constexpr uint32_t BatchSection = 4;
constexpr uint32_t BatchCount = 8;
constexpr uint32_t BatchSize = 12;
constexpr uint32_t BatchHeadSize = 16;
constexpr uint32_t EntryPcPath = 0;
constexpr uint32_t EntryDevicePath = 256;
constexpr uint32_t EntrySize = 512;
constexpr uint32_t BatchCapacity = 1000;
constexpr uint32_t FullBatchSize = BatchHeadSize + EntrySize * BatchCapacity;

// The same layouts as structures, so that the compiler checks the offsets.
struct TRegistration {
    int32_t Action;
    uint8_t ClientName[256];
};
struct TCommand {
    uint8_t Flag;
    uint8_t Unused[3];
    int32_t Kind;
    int32_t Section;
    uint8_t PcPath[256];
    uint8_t DevicePath[256];
};
struct TEntry {
    uint8_t PcPath[256];
    uint8_t DevicePath[256];
};
struct THead {
    int32_t CapacityMark;
    int32_t Section;
    int32_t Count;
    int32_t Size;
};
static_assert(sizeof(TRegistration) == RegistrationSize);
static_assert(offsetof(TRegistration, ClientName) == RegistrationClientName);
static_assert(sizeof(TCommand) == CommandSize);
static_assert(offsetof(TCommand, Kind) == CommandKind);
static_assert(offsetof(TCommand, Section) == CommandSection);
static_assert(offsetof(TCommand, PcPath) == CommandPcPath);
static_assert(offsetof(TCommand, DevicePath) == CommandDevicePath);
static_assert(sizeof(TEntry) == EntrySize);
static_assert(offsetof(TEntry, DevicePath) == EntryDevicePath);
static_assert(sizeof(THead) == BatchHeadSize);
static_assert(offsetof(THead, Count) == BatchCount);
static_assert(offsetof(THead, Size) == BatchSize);
static_assert(FullBatchSize == 512016);
}  // namespace SyncLayout

// Whether text fits a short string field whole.
inline bool FitsShortString(std::string_view text) {
    return text.size() <= SyncLayout::MaxPathBytes;
}
std::vector<uint8_t> PackSyncRegistration(int32_t action, std::string_view clientName);
std::vector<uint8_t> PackSyncCommand(uint8_t flag, int32_t kind, int32_t section, std::string_view pcPath,
                                     std::string_view devicePath);
