#pragma once
// Unit StateHandler: TStateHandler, the user-interface state of a browser
// window as a set of bit flags, and the filter that says whether a remote
// control or keyboard command may act in the current state.
//
// CommandMasks is indexed by the whole value of States: entry k holds the
// commands allowed while States equals k. A descendant sizes and fills it
// (ClearCommandMasks after sizing); the base class creates none. A state
// value beyond the table allows no command.
//
// Thread: main thread.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"

// State flags. stExtraPage is the browsers' extra page (the photo browser's
// playback; its Stop key clears it); stCarry and stMove the carry and move
// modes of a list; stWarning a modal warning over the form. There is no
// flag 2.
enum : uint32_t {
    stNone = 0,
    stExtraPage = 1,
    stMenu = 4,
    stGuide = 8,
    stMenuOverlay = 16,
    stCarry = 32,
    stScreenKeyboard = 64,
    stMove = 128,
    stDeleteConfirm = 256,
    stWarning = 512,
};

// Command codes, each a single bit; the long variants are a key held. The
// masks that say which of them act in which state belong to each program's
// handler (a descendant of TStateHandler); this unit ships none. $800,
// $1000, $20000, $80000 ... $200000 and $2000000 are not used.
enum : uint32_t {
    cmUp = 1,
    cmDown = 2,
    cmRight = 4,
    cmLeft = 8,
    cmSelect = 16,
    cmBack = 32,
    cmExit = 0x40,
    cmGreen = 0x80,
    cmYellow = 0x100,
    cmBlue = 0x200,
    cmRed = 0x400,
    cmDigit = 0x2000,
    cmListOptions = 0x4000,
    cmSelectLong = 0x8000,
    cmMenu = 0x10000,
    cmRandom = 0x40000,
    cmColourLong = 0x400000,
    cmMenuLong = 0x800000,
    cmBackLong = 0x1000000,
    cmRightLong = 0x4000000,
    cmLeftLong = 0x8000000,
};

// The commands that act again while their key is held (phases 1 and 3).
constexpr uint32_t cmRepeatable = cmUp | cmDown | cmRight | cmLeft | 0x8000 | 0x80000 | 0x100000 | 0x200000 |
                                  0x400000 | 0x800000 | 0x1000000 | 0x2000000 | 0x4000000 | 0x8000000;

using TStateChangeEvent = TMethod<void(TObject* sender, uint32_t oldStates, uint32_t newStates)>;
using TStateFlags = std::initializer_list<uint32_t>;

class TStateHandler : public TObject {
public:
    TStateHandler() = default;
    ~TStateHandler() override = default;
    TStateHandler(const TStateHandler&) = delete;
    TStateHandler& operator=(const TStateHandler&) = delete;

    // Every entry of CommandMasks := 0.
    void ClearCommandMasks();

    // CommandMasks[States] and command is not 0 (false when States lies
    // beyond the table).
    virtual bool IsCommandMasked(uint32_t command) const;
    // Masked, and then: a repeatable command in phase 0, 1 or 3; any other
    // command only in phase 0 (the key sender's phase of the key event).
    virtual bool IsCommandAllowed(uint32_t command, int32_t phase) const;
    // IsCommandAllowed; while the guide is shown only sender class 2 may act,
    // while the menu overlay is shown classes 2 and 9.
    virtual bool IsKeyAllowed(uint32_t command, int32_t phase, int32_t senderClass) const;
    // Descendants veto flags; the base class accepts every flag.
    virtual bool CanEnterState(uint32_t flag) const;
    // Asks CanEnterState for every flag in order and changes nothing at the
    // first refusal (false). Otherwise States := (0 when replace, else
    // States) or every flag, OnChange when the value changed. True, except
    // for an empty flags list, which still sets the states (to 0 with replace).
    virtual bool SetStates(TStateFlags flags, bool replace);
    // Removes every flag's bits; OnChange when the value changed.
    virtual void ClearStates(TStateFlags flags);
    // Empty list: States = 0. Otherwise, while States is 0, true only when
    // every flag is 0; else true when every flag shares a bit with States.
    virtual bool HasStates(TStateFlags flags) const;
    // True at the first flag for which HasStates({flag}) holds.
    bool IsAnyState(TStateFlags flags) const;

    // Helpers for OnChange handlers (any common bit counts).
    static bool StateEntered(uint32_t oldStates, uint32_t newStates, uint32_t flag) {
        return (oldStates & flag) == 0 && (newStates & flag) != 0;
    }
    static bool StateCleared(uint32_t oldStates, uint32_t newStates, uint32_t flag) {
        return (oldStates & flag) != 0 && (newStates & flag) == 0;
    }

    uint32_t States() const { return m_States; }

    std::vector<uint32_t> CommandMasks;
    TStateChangeEvent OnChange;

private:
    void Assign(uint32_t newStates);

    uint32_t m_States = stNone;
};
