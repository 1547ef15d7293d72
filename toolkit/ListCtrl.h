// ListCtrl: a vertical list of items, each a few lines of text (a bold title, plain lines) in
// which one span per line may be marked (drawn bold on a highlight, as found text). One item is
// the cursor (selected); the list scrolls to show it.
//
// Keys while the list has the focus: Up, Down, Home, End, Page Up and Page Down move the cursor;
// Enter runs WhenAction. A click on an item selects it and runs WhenAction. Every other key goes
// on to the owner. Owners may move the cursor from elsewhere (an edit field's Up and Down) with
// Key, which answers for the moving keys as if the list had the focus.
//
// Texts are UTF-8; a mark is a byte range of its line's text. Screen readers read each item as
// its lines joined. GUI thread only.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>
#include <string>
#include <vector>

class QListWidget;

class ListCtrl : public Ctrl {
public:
    struct Line {
        std::string text;
        bool bold = false;
        bool dim = false;   // secondary text, in the disabled text colour
        int mark_begin = 0; // the marked bytes of `text`; none when equal
        int mark_end = 0;
    };
    using Item = std::vector<Line>;

    ListCtrl();
    ~ListCtrl() override;

    void Clear();
    void Add(Item item);
    int GetCount() const { return int(items_.size()); }
    const Item& Get(int i) const { return items_[size_t(i)]; }
    // Selects item i (-1: none) and scrolls to show it; runs WhenSel when it changed.
    void SetCursor(int i);
    int GetCursor() const { return cursor_; }

    // The cursor changed (by the user or SetCursor).
    std::function<void()> WhenSel;
    // An item was chosen: clicked, or Enter pressed.
    std::function<void()> WhenAction;

    bool Key(dword key, int count) override;
    void Layout() override;
    QListWidget* GetQListWidget() const { return list_; }

private:
    QListWidget* list_;
    std::vector<Item> items_;
    int cursor_ = -1;
    bool selecting_ = false;
};
