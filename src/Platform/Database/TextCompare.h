#pragma once
// The comparison behind case-insensitive indexes and the KIVTEXT collation:
// the same ordering as the suite's AnsiCompareText, so that an index walk and a
// sorted list agree. Answers <0, 0 or >0.

#include <string_view>

namespace Platform {

int DatabaseCompareText(std::string_view a, std::string_view b);

}  // namespace Platform
