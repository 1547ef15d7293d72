// TreeCtrl: a tree of nodes, each with an image, a text and a value (a string, such as a link).
// Node ids are ints; 0 is the invisible root. Selecting a node (by the user or SetCursor)
// calls WhenSel.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TreeCtrl : public Ctrl {
public:
    TreeCtrl();
    ~TreeCtrl() override;

    // Adds a node under `parent` (0 = the root); answers its id, or -1 for an unknown parent.
    int Add(int parent, const Image& image, std::string_view value, std::string_view text);
    void Clear();
    int GetChildCount(int id) const;
    // The value of a node ("" for an unknown id).
    std::string Get(int id) const;
    std::string GetText(int id) const;
    // The first node (in tree order) whose value equals `value`, or -1.
    int Find(std::string_view value) const;
    // Selects the node; -1 clears the selection.
    void SetCursor(int id);
    int GetCursor() const { return cursor_; }
    // Selects the node with this value; answers false (and changes nothing) when there is none.
    bool FindSetCursor(std::string_view value);

    QTreeWidget* GetQTreeWidget() const { return tree_; }

    std::function<void()> WhenSel;
    // A click on a node, or Enter on the selected one (after WhenSel when it selected anew).
    std::function<void()> WhenAction;

    void Layout() override;

private:
    struct Node {
        int parent;
        std::string value;
        std::string text;
        QTreeWidgetItem* item; // nullptr for the root
    };
    QTreeWidget* tree_;
    std::vector<Node> nodes_;
    int cursor_ = -1;
    bool selecting_ = false;
};
