#include "Graphics/ScreenKeyboard.h"

#include <exception>

#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

std::string LowerRow;
std::string UpperRow;

namespace {

const char* const DefaultLetters = "abcdefghijklmnopqrstuvwxyz";
const char* const DefaultCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const DefaultPunctuation = " .,:\"()- ";
const char* const DefaultCapitalPunctuation = " &!?\\;@_ ";

// The upper-case form of each character of a Windows-1252 row, one for one.
std::string UpperCaseRow(const std::string& row) {
    std::string result;
    for (char code : row) {
        std::string one = Win1252ToUtf8(std::string(1, code));
        std::string upper = AnsiUpperCase(one);
        std::string back = Utf8ToWin1252(upper);
        result += (back.size() == 1 && Win1252ToUtf8(back) == upper) ? back : std::string(1, code);
    }
    return result;
}

std::string AlphabetLetters() {
    std::string letters;
    for (int code = 33; code <= 255; ++code) {
        std::string one = Win1252ToUtf8(std::string(1, static_cast<char>(code)));
        if (one == "?" && code != '?')
            continue;
        if (AnsiLowerCase(one) == one && AnsiUpperCase(one) != one)
            letters += static_cast<char>(code);
    }
    return letters;
}

}  // namespace

int32_t GetScreenKeyboardHeight() {
    return 70;
}

void LoadKeyboardRows() {
    std::string letters, capitals, punctuation, capitalPunctuation;
    bool useAlphabet = false;
    try {
        TKivLinkMediaRegistry settings;
        useAlphabet = settings.ReadBool(22);
        if (!useAlphabet) {
            letters = Utf8ToWin1252(settings.ReadString(19));
            capitals = UpperCaseRow(letters);
        }
        punctuation = Utf8ToWin1252(settings.ReadString(20));
        capitalPunctuation = Utf8ToWin1252(settings.ReadString(21));
    } catch (const std::exception&) {
        letters.clear();
        capitals.clear();
        punctuation.clear();
        capitalPunctuation.clear();
        useAlphabet = false;
    }
    if (useAlphabet) {
        letters = AlphabetLetters();
        capitals = UpperCaseRow(letters);
    }
    if (letters.empty())
        letters = DefaultLetters;
    if (capitals.empty())
        capitals = DefaultCapitals;
    if (punctuation.empty())
        punctuation = DefaultPunctuation;
    if (capitalPunctuation.empty())
        capitalPunctuation = DefaultCapitalPunctuation;
    LowerRow = Win1252ToUtf8(letters + punctuation);
    UpperRow = Win1252ToUtf8(capitals + capitalPunctuation);
}

TScreenKeyboard::TScreenKeyboard(TKivObjects* objects, int32_t width, int32_t unused) : TKivBitmap(objects) {
    LoadKeyboardRows();
    SetTransparent(true);
    m_Input = new TKivTextInput(nullptr, width, unused, LowerRow, UpperRow);
    m_Input->SetAlign(1, 1);
    m_Input->OnResize = TKivNotifyEvent::Bind(this, &TScreenKeyboard::InputResized);
    m_Input->OnKey = TKivInputKeyEvent::Bind(this, &TScreenKeyboard::InputKey);
    m_Input->OnSelect = TKivNotifyEvent::Bind(this, &TScreenKeyboard::InputSelect);
    m_Input->SetParent(this);
    SetBounds(0, 0, m_Input->Width(), m_Input->Height());
}

TScreenKeyboard::~TScreenKeyboard() = default;

void TScreenKeyboard::BeforeDestruction() {
    if (m_Input) {
        m_Input->OnResize = TKivNotifyEvent();
        TObject::Free(m_Input);
        m_Input = nullptr;
    }
    TKivBitmap::BeforeDestruction();
}

void TScreenKeyboard::InputResized(TObject*) {
    SetBounds(Left(), Top(), m_Input->Width(), m_Input->Height());
    InvalidateParent();
    if (GetControl())
        GetControl()->Invalidate();
}

void TScreenKeyboard::InputKey(TObject*, uint16_t key, TInputKeyKind kind) {
    if (OnKey)
        OnKey(this, key, kind);
}

void TScreenKeyboard::InputSelect(TObject*) {
    if (OnSelect)
        OnSelect(this);
}

bool TScreenKeyboard::HandleCommand(uint32_t command, int32_t param) {
    switch (command) {
        case cmRight:
            m_Input->MoveRight();
            return true;
        case cmLeft:
            m_Input->MoveLeft();
            return true;
        case cmSelect:
            m_Input->Select();
            return true;
        case cmUp:
            m_Input->Up();
            return true;
        case cmDown:
            m_Input->CloseStrip();
            return true;
        case cmBack:
            if (OnKey)
                OnKey(this, Platform::Windowing::VK_BACK, TInputKeyKind::VirtualKey);
            return true;
        case cmDigit:
            // Outside input (the remote's parameter): only the ten digits type.
            if (param < 0 || param > 9)
                return false;
            if (OnKey)
                OnKey(this, static_cast<uint16_t>('0' + param), TInputKeyKind::Character);
            return true;
        default:
            return false;
    }
}
