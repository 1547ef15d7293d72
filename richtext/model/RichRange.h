// A half-open range of text positions: what a search finds and what painting highlights.
#pragma once

struct RichRange {
    int begin = 0; // the first position in the range
    int end = 0;   // the position after the last; begin == end is empty
    bool IsEmpty() const { return end <= begin; }
    friend bool operator==(const RichRange&, const RichRange&) = default;
};
