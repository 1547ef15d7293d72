// History: the places a browser has been, behind and ahead of the place it shows.
//
// A plain value with no window: two stacks of HistoryEntry, the most recent place last. A visit
// pushes the place left on the back stack and clears the forward stack; a step back moves the
// top of the back stack out and the place left onto the forward stack, and a step forward the
// same the other way. A place with an empty link (nothing was shown yet) is never kept. The
// stacks have no size limit.
#pragma once

#include <string>
#include <vector>

// One visited place: the canonical link (with "#label" when it had one) and the view's scroll
// position there, in document units, and the topic's title, which names it in the history
// menus.
struct HistoryEntry {
    std::string link;
    int scroll = 0;
    std::string title;
    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

class History {
public:
    enum Direction { BACK, FORWARD };

    // A new place was shown after `left`: `left` goes on the back stack (unless its link is
    // empty) and the forward stack is cleared.
    void Visit(const HistoryEntry& left);
    // The place a step in `direction` goes to (the top of that stack); nullptr when the stack is
    // empty.
    const HistoryEntry* Next(Direction direction) const;
    // A step in `direction` was taken from `left`: the top of that stack is removed and `left`
    // (unless its link is empty) goes on the other stack. Nothing happens when the stack is
    // empty.
    void Step(Direction direction, const HistoryEntry& left);
    bool CanGo(Direction direction) const { return !Places(direction).empty(); }
    // The places of one direction, the most recent (the next step) last.
    const std::vector<HistoryEntry>& Places(Direction direction) const {
        return direction == BACK ? back : forward;
    }
    const std::vector<HistoryEntry>& GetBack() const { return back; }
    const std::vector<HistoryEntry>& GetForward() const { return forward; }

    friend bool operator==(const History&, const History&) = default;

private:
    std::vector<HistoryEntry>& Stack(Direction direction) {
        return direction == BACK ? back : forward;
    }

    std::vector<HistoryEntry> back;
    std::vector<HistoryEntry> forward;
};
