#include "viewer/History.h"

void History::Visit(const HistoryEntry& left) {
    if (!left.link.empty()) back.push_back(left);
    forward.clear();
}

const HistoryEntry* History::Next(Direction direction) const {
    const std::vector<HistoryEntry>& places = Places(direction);
    return places.empty() ? nullptr : &places.back();
}

void History::Step(Direction direction, const HistoryEntry& left) {
    std::vector<HistoryEntry>& from = Stack(direction);
    if (from.empty()) return;
    from.pop_back();
    if (!left.link.empty()) Stack(direction == BACK ? FORWARD : BACK).push_back(left);
}
