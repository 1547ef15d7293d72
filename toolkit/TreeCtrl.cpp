/*
 * Wraps a QTreeWidget and keeps a parallel list of nodes: a node's id is its index in nodes_, and
 * its Qt item carries that id under kIdRole. Add grows both together, so an id stays valid until
 * Clear. Selections reach WhenSel from Qt through the currentItemChanged handler, or straight from
 * SetCursor, which raises selecting_ so that the handler does not report the same change a second
 * time.
 */
#include "toolkit/TreeCtrl.h"

#include "toolkit/QtBridge.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace toolkit_internal;

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
}

TreeCtrl::TreeCtrl() : tree_(new QTreeWidget(this)) {
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    // Runs before the signals are connected and creates the root node, without which Add(0, ...)
    // would fail.
    Clear();
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                         if (selecting_) return;
                         cursor_ = item ? item->data(0, kIdRole).toInt() : -1;
                         if (WhenSel) WhenSel();
                     });
    auto action = [this](QTreeWidgetItem* item) {
        if (item && WhenAction) WhenAction();
    };
    QObject::connect(tree_, &QTreeWidget::itemClicked, this, action);
    QObject::connect(tree_, &QTreeWidget::itemActivated, this, action);
}

TreeCtrl::~TreeCtrl() = default;

void TreeCtrl::Clear() {
    selecting_ = true;
    // Dropping the items can change Qt's current item; selecting_ is up so that WhenSel is not
    // called for it.
    tree_->clear();
    selecting_ = false;
    nodes_.clear();
    nodes_.push_back({-1, {}, {}, nullptr});
    cursor_ = -1;
}

int TreeCtrl::Add(int parent, const Image& image, std::string_view value, std::string_view text) {
    if (parent < 0 || size_t(parent) >= nodes_.size()) return -1;
    int id = int(nodes_.size());
    // The root has no Qt item, so its children become top-level items.
    QTreeWidgetItem* item = nodes_[size_t(parent)].item
                                ? new QTreeWidgetItem(nodes_[size_t(parent)].item)
                                : new QTreeWidgetItem(tree_);
    item->setText(0, ToQString(text));
    if (!image.IsEmpty()) item->setIcon(0, ToQIcon(image));
    item->setData(0, kIdRole, id);
    nodes_.push_back({parent, std::string(value), std::string(text), item});
    return id;
}

int TreeCtrl::GetChildCount(int id) const {
    int n = 0;
    for (const Node& node : nodes_)
        if (node.parent == id) ++n;
    return n;
}

std::string TreeCtrl::Get(int id) const {
    return id >= 0 && size_t(id) < nodes_.size() ? nodes_[size_t(id)].value : std::string();
}

std::string TreeCtrl::GetText(int id) const {
    return id >= 0 && size_t(id) < nodes_.size() ? nodes_[size_t(id)].text : std::string();
}

int TreeCtrl::Find(std::string_view value) const {
    // Tree order is the order of a depth-first walk of the Qt items.
    std::vector<QTreeWidgetItem*> stack;
    // Pushed last to first so that the first is popped first: with A (children A1, A2) and B the
    // visits run A, A1, A2, B.
    for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree_->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        int id = item->data(0, kIdRole).toInt();
        if (nodes_[size_t(id)].value == value) return id;
        for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
    return -1;
}

void TreeCtrl::SetCursor(int id) {
    // The root and unknown ids have no item and count as -1.
    QTreeWidgetItem* item =
        id > 0 && size_t(id) < nodes_.size() ? nodes_[size_t(id)].item : nullptr;
    if (!item) id = -1;
    if (id == cursor_) return;
    selecting_ = true;
    tree_->setCurrentItem(item);
    selecting_ = false;
    // Set before WhenSel, whose handler may read GetCursor.
    cursor_ = id;
    if (WhenSel) WhenSel();
}

bool TreeCtrl::FindSetCursor(std::string_view value) {
    int id = Find(value);
    if (id < 0) return false;
    SetCursor(id);
    return true;
}

void TreeCtrl::Layout() {
    Rect v = GetView();
    tree_->setGeometry(ToQRect(v));
}
