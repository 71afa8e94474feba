#include "Platform/Database/TextCompare.h"

#include "Platform/Text/TextUtils.h"

namespace Platform {

// The one seam between index order and the suite's text comparison. Index
// files store their entries in this order: a change of the comparison needs a
// REINDEX of the KIVTEXT indexes of existing files.
int DatabaseCompareText(std::string_view a, std::string_view b) {
    return AnsiCompareText(a, b);
}

}  // namespace Platform
