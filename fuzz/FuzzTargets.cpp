// The table of fuzz targets.

#include "fuzz/FuzzTargets.h"

const std::vector<FuzzTarget>& GetFuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
#ifdef VELLUMORA_FUZZ_QTF
        {"qtf_layout", FuzzQtfLayout},
        {"qtf_paint", FuzzQtfPaint},
        {"qtf_text", FuzzQtfText},
#endif
        {"unpack", FuzzUnpack},
        {"topic_inflate", FuzzTopicInflate},
        {"image_payload", FuzzImagePayload},
        {"png", FuzzPng},
        {"bmp", FuzzBmp},
        {"drawing", FuzzDrawing},
    };
    return targets;
}

const FuzzTarget* FindFuzzTarget(std::string_view name) {
    for (const FuzzTarget& target : GetFuzzTargets())
        if (name == target.name) return &target;
    return nullptr;
}

#ifndef VELLUMORA_FUZZ_FLOW
#include "richtext/RichTable.h"

// Tables zoom with the table layout, which comes with the page flow; until that is built, the
// part list still refers to it. Nothing here zooms a document before then.
[[gnu::weak]] void RichTable::ZoomTable(int, int, const RichStyles&, const RichStyles&) {}
#endif
