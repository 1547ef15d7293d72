// Until table zooming lands with the table layout, the model library refers to
// RichTable::ZoomTable without defining it, so nothing that links the part list links at all.
// The programs that get this file only read and measure documents and never zoom one; the
// weak definition lets them link, and the real one replaces it as soon as it exists.
// compare.cmake adds this file only while no engine source defines the function.
#include "richtext/RichTable.h"

#include <cstdio>
#include <cstdlib>

[[gnu::weak]] void RichTable::ZoomTable(int, int, const RichStyles&, const RichStyles&) {
    std::fprintf(stderr, "RichTable::ZoomTable is not built yet\n");
    std::abort();
}
