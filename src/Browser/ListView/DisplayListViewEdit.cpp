#include "Browser/ListView/DisplayListViewEdit.h"

#include "Platform/Text/TextUtils.h"

TDisplayListViewEdit::TDisplayListViewEdit(TKivObjects* objects) : TKivTextEdit(objects) {
    SetMaxLength(MaxTextLength);
    SetWrap(ETextWrap::Word);
}

void TDisplayListViewEdit::PostChar(char32_t character) {
    Post(TInput{TInput::EKind::Character, character});
}

void TDisplayListViewEdit::PostKey(uint16_t key) {
    Post(TInput{TInput::EKind::Key, key});
}

void TDisplayListViewEdit::Post(const TInput& input) {
    TKivBitmapHost* host = GetControl();
    if (!host) {
        Deliver(input);
        return;
    }
    // One callback per input, each taking the oldest: the queue keeps the
    // order, and the callbacks go with the editor (the node owns them).
    m_Pending.push_back(input);
    host->PostCallback(static_cast<const void*>(this),
                       TKivCallbackMethod::Bind(this, &TDisplayListViewEdit::DeliverNext));
}

void TDisplayListViewEdit::SetControl(TKivBitmapHost* value) {
    if (value != GetControl())
        m_Pending.clear();
    TKivTextEdit::SetControl(value);
}

void TDisplayListViewEdit::DeliverNext() {
    if (m_Pending.empty())
        return;
    const TInput input = m_Pending.front();
    m_Pending.pop_front();
    Deliver(input);
}

void TDisplayListViewEdit::Deliver(const TInput& input) {
    if (input.Kind == TInput::EKind::Character) {
        std::string text;
        AppendUtf8(text, input.Value);
        TypeText(text);
        return;
    }
    uint16_t down = static_cast<uint16_t>(input.Value), up = down;
    DoKeyDown(down, 0);
    DoKeyUp(up, 0);
}
