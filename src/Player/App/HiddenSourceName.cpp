#include "Player/App/HiddenSourceName.h"

#include "Player/App/PlayerRegistry.h"

namespace {

const char* const HiddenSourceValue = "HiddenSourceName";

}  // namespace

std::string GetHiddenSourceName() {
    return ReadPlayerString(HiddenSourceValue);
}

void SaveHiddenSourceName(const std::string& name) {
    WritePlayerString(HiddenSourceValue, name);
}
