// The table of fuzz targets.

#include "fuzz/FuzzTargets.h"

#include "draw/Draw.h"

const std::vector<FuzzTarget>& GetFuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
        {"qtf_layout", FuzzQtfLayout},
        {"qtf_paint", FuzzQtfPaint},
        {"qtf_print", FuzzQtfPrint},
        {"qtf_text", FuzzQtfText},
        {"unpack", FuzzUnpack},
        {"topic_inflate", FuzzTopicInflate},
        {"image_payload", FuzzImagePayload},
        {"png", FuzzPng},
        {"bmp", FuzzBmp},
        {"drawing", FuzzDrawing},
        {"search", FuzzSearch},
    };
    return targets;
}

const FuzzTarget* FindFuzzTarget(std::string_view name) {
    for (const FuzzTarget& target : GetFuzzTargets())
        if (name == target.name) return &target;
    return nullptr;
}

void RunFuzzInput(FuzzFunction function, std::string_view data) {
    function(data);
    TrimFontMetrics();
}
