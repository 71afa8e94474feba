// TVirtualMusicForm: type-ahead. Typed characters collect in JumpText; a
// number selects the n-th entry, any other text the first group whose name
// starts with it.

#include <string>
#include <string_view>

#include "Browser/Form/VirtualMusicForm.h"

bool StartsWithText(std::string_view, std::string_view) {
    return false;
}

void TVirtualMusicForm::EnterJumpKey(char32_t&, const TJumpKeyOptions&) {}

void TVirtualMusicForm::JumpTimeout(TObject*, int64_t, intptr_t) {}

void TVirtualMusicForm::ClearJumpText(TObject*, int64_t, intptr_t) {}

bool TVirtualMusicForm::PrepareJumpGroup(bool) {
    return false;
}

bool TVirtualMusicForm::JumpToPosition(int32_t, int32_t, const TJumpChoice&) {
    return false;
}

void TVirtualMusicForm::JumpToNumberInGroup(int32_t, bool) {}

void TVirtualMusicForm::CommitJumpNumber(bool) {}

bool TVirtualMusicForm::JumpToText(const std::string&) {
    return false;
}

bool TVirtualMusicForm::JumpToTextInGroups(const std::string&) {
    return false;
}
