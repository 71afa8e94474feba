#pragma once
// Unit ScreenKeyboard: TScreenKeyboard, the remote-control text entry of the
// TV presentation. It loads the two character rows from the device settings
// (LoadKeyboardRows), owns a TKivTextInput and turns remote commands into key
// events for its owner, which edits the text itself.
//
// HandleCommand answers whether the keyboard used the command: true for
// cmUp, cmDown, cmLeft, cmRight, cmSelect, cmBack and cmDigit (Param 0-9),
// false for every other code, which the owner then handles as it would
// without the keyboard. Code 64 is such a code: a remote key without a
// meaning here (its value is the stScreenKeyboard state flag's, but it is a
// command code, not a state).
//
// Ownership: the keyboard owns its input.
// Thread: main thread.

#include <cstdint>
#include <string>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivTextInput.h"

// The rows of the process's screen keyboards (UTF-8), set whenever a keyboard
// is made.
extern std::string LowerRow;
extern std::string UpperRow;

// The height a list view reserves for the keyboard.
int32_t GetScreenKeyboardHeight();

// Reads the rows from the device settings 19-22 into LowerRow and UpperRow:
// with the switch 22 the letters are every code 33-255 that Windows-1252
// calls a lower-case letter, else setting 19; the capitals are their
// upper-case forms (a letter without a one-character form in the code page
// stays as it is); punctuation from 20 and 21. Empty values take the
// defaults; a failed read leaves all four empty (so the defaults).
void LoadKeyboardRows();

class TScreenKeyboard : public TKivBitmap {
public:
    // unused: as TKivTextInput's.
    TScreenKeyboard(TKivObjects* objects, int32_t width, int32_t unused);
    ~TScreenKeyboard() override;
    void BeforeDestruction() override;

    bool HandleCommand(uint32_t command, int32_t param);

    TKivTextInput* Input() const { return m_Input; }

    TKivInputKeyEvent OnKey;
    TKivNotifyEvent OnSelect;

private:
    void InputResized(TObject* sender);
    void InputKey(TObject* sender, uint16_t key, TInputKeyKind kind);
    void InputSelect(TObject* sender);

    TKivTextInput* m_Input = nullptr;  // owned
};
