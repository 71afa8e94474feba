#pragma once
// The table behind RegisterWindowMessage (internal to Platform/Messaging).
//
// File "<RuntimeDir>/msg/messages": one line per registered name, the number
// as four upper-case hex digits, one space, the name as first registered,
// "\n". Every process of the user reads and extends it under an exclusive
// flock of "messages.lck"; the file is rewritten under a temporary name and
// renamed, so readers never see half a line. Lines that do not parse are
// skipped, and numbers are handed out above the highest one in use.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Platform::MessagingDetail {

constexpr uint32_t FirstRegisteredMessage = 0xC000;
constexpr uint32_t LastRegisteredMessage = 0xFFFF;

using TRegisteredMessages = std::vector<std::pair<uint32_t, std::string>>;

// The valid entries of the file's text, in file order; a name that occurs
// twice keeps its first number.
TRegisteredMessages ParseRegisteredMessages(const std::string& text);
bool SameMessageName(const std::string& a, const std::string& b);

}  // namespace Platform::MessagingDetail
