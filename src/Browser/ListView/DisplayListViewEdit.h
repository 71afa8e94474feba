#pragma once
// Unit DisplayListViewEdit: TDisplayListViewEdit, the editor a list lays over
// a row while the row is renamed where it stands. It is the toolkit's text
// editor without a border, wrapping words, holding at most 250 characters.
//
// PostChar and PostKey queue input for the editor on its host window's
// callback queue (the on-screen keyboard's keys arrive this way, so that the
// keyboard's own event has ended before the editor changes); each delivery
// runs later in posting order, a key as a key-down followed by a key-up
// through the editor's own key events. Input posted by an editor that goes
// away is dropped with it. Without a host window input is delivered at once.
//
// Ownership: the list that shows the editor frees it. Thread: main thread.

#include <cstdint>
#include <deque>
#include <string>

#include "Graphics/KivTextEdit.h"

class TDisplayListViewEdit : public TKivTextEdit {
public:
    static constexpr int32_t MaxTextLength = 250;

    explicit TDisplayListViewEdit(TKivObjects* objects = nullptr);

    // The text taken when the rename is accepted; '' after construction, when
    // a row's rename starts and when the rename is cancelled.
    std::string AcceptedText;
    // The screen cursor that was current when the rename began.
    int16_t Tag = 0;

    // A typed character (control characters never enter the text).
    void PostChar(char32_t character);
    // A key pressed and released without modifiers.
    void PostKey(uint16_t key);
    int32_t PendingInput() const { return static_cast<int32_t>(m_Pending.size()); }
    // A new host drops what the old one was to deliver.
    void SetControl(TKivBitmapHost* value) override;

private:
    struct TInput {
        enum class EKind : uint8_t { Character, Key } Kind;
        char32_t Value;
    };
    void Post(const TInput& input);
    void DeliverNext();
    void Deliver(const TInput& input);

    std::deque<TInput> m_Pending;
};
