#include "toolkit/ListCtrl.h"

#include "toolkit/QtBridge.h"

#include "draw/DarkColors.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace toolkit_internal;

namespace {

constexpr int kItemRole = Qt::UserRole + 1;
// Space around an item's lines, in pixels.
constexpr int kPadding = 4;

// Draws an item's lines, each with its marked span on the highlight colour.
class ItemDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the control's vector, so items added or cleared later are seen without
    // telling the delegate.
    ItemDelegate(const std::vector<ListCtrl::Item>& items, QObject* parent)
        : QStyledItemDelegate(parent), items_(items) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const ListCtrl::Item* item = Find(index);
        if (!item) return;
        bool selected = opt.state & QStyle::State_Selected;
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        QColor ink =
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // Secondary text: three fifths of the way from the paper to the ink, readable on both.
        QColor paper = opt.palette.color(group, QPalette::Base);
        QColor dim = selected ? ink
                              : QColor((ink.red() * 3 + paper.red() * 2) / 5,
                                       (ink.green() * 3 + paper.green() * 2) / 5,
                                       (ink.blue() * 3 + paper.blue() * 2) / 5);
        painter->save();
        int y = opt.rect.top() + kPadding;
        int left = opt.rect.left() + kPadding;
        int width = opt.rect.width() - 2 * kPadding;
        for (const ListCtrl::Line& line : *item) {
            QFont font = opt.font;
            font.setBold(line.bold);
            QFontMetrics fm(font);
            QString text = ToQString(line.text);
            int b = std::clamp(line.mark_begin, 0, int(line.text.size()));
            int e = std::clamp(line.mark_end, b, int(line.text.size()));
            QString before = ToQString(std::string_view(line.text).substr(0, size_t(b)));
            QString mark = ToQString(std::string_view(line.text).substr(size_t(b), size_t(e - b)));
            QString after = ToQString(std::string_view(line.text).substr(size_t(e)));
            // A mark past the width: the text before it gives way from the left, so the mark
            // shows with some of what follows it.
            QFont bold_font = font;
            bold_font.setBold(true);
            int mark_width = QFontMetrics(bold_font).horizontalAdvance(mark);
            if (!mark.isEmpty() && fm.horizontalAdvance(before) + mark_width > width)
                before = fm.elidedText(before, Qt::ElideLeft,
                                       std::max(width - mark_width - width / 4, 0));
            int x = left;
            auto draw = [&](const QString& s, const QFont& f, const QColor& c) {
                if (s.isEmpty() || x >= left + width) return;
                painter->setFont(f);
                painter->setPen(c);
                QFontMetrics m(f);
                QString shown = m.elidedText(s, Qt::ElideRight, left + width - x);
                painter->drawText(QPoint(x, y + fm.ascent()), shown);
                x += m.horizontalAdvance(shown);
            };
            QColor colour = line.dim ? dim : ink;
            draw(before, font, colour);
            if (!mark.isEmpty() && x < left + width) {
                int w = std::min(mark_width, left + width - x);
                // Found words are marked as the view marks found text on light paper.
                const Color fill = kLightPaperMarks.match;
                painter->fillRect(QRect(x, y, w, fm.height()),
                                  QColor(fill.GetR(), fill.GetG(), fill.GetB()));
                draw(mark, bold_font, QColor(0, 0, 0));
            }
            draw(after, font, colour);
            y += fm.height();
        }
        painter->restore();
    }

    // Must add up the same line heights as paint steps through, or lines would run out of their
    // row: two lines of 16 give 8 + 32 = 40.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ListCtrl::Item* item = Find(index);
        int height = 2 * kPadding;
        if (item)
            for (const ListCtrl::Line& line : *item) {
                QFont font = option.font;
                font.setBold(line.bold);
                height += QFontMetrics(font).height();
            }
        return {option.rect.width(), height};
    }

private:
    const ListCtrl::Item* Find(const QModelIndex& index) const {
        int i = index.data(kItemRole).toInt();
        return i >= 0 && size_t(i) < items_.size() ? &items_[size_t(i)] : nullptr;
    }
    const std::vector<ListCtrl::Item>& items_;
};

} // namespace

ListCtrl::ListCtrl() : list_(new QListWidget(this)) {
    // setItemDelegate does not take ownership; the list deletes the delegate as its parent.
    list_->setItemDelegate(new ItemDelegate(items_, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(false);
    list_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(list_);
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (selecting_) return;
        cursor_ = row;
        if (WhenSel) WhenSel();
    });
    // The mouse press has already made the item current, so cursor_ is up to date when WhenAction
    // runs.
    QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        if (WhenAction) WhenAction();
    });
}

ListCtrl::~ListCtrl() = default;

// cursor_ and items_ are reset before WhenSel, so the callback sees an empty list with no cursor.
// It runs once, and only when something was selected.
void ListCtrl::Clear() {
    selecting_ = true;
    list_->clear();
    selecting_ = false;
    items_.clear();
    bool changed = cursor_ != -1;
    cursor_ = -1;
    if (changed && WhenSel) WhenSel();
}

void ListCtrl::Add(Item item) {
    QString spoken;
    for (const Line& line : item) {
        if (!spoken.isEmpty()) spoken += QStringLiteral(". ");
        spoken += ToQString(line.text);
    }
    items_.push_back(std::move(item));
    QListWidgetItem* row = new QListWidgetItem;
    row->setData(kItemRole, int(items_.size()) - 1);
    row->setData(Qt::AccessibleTextRole, spoken);
    row->setToolTip(spoken);
    selecting_ = true;
    list_->addItem(row);
    selecting_ = false;
}

// An index out of range means none, so SetCursor(3) with three items clears the cursor. cursor_ is
// set before WhenSel, which can therefore read the new value.
void ListCtrl::SetCursor(int i) {
    if (i < -1 || i >= GetCount()) i = -1;
    if (i == cursor_) return;
    selecting_ = true;
    list_->setCurrentRow(i);
    if (i >= 0) list_->scrollToItem(list_->item(i));
    selecting_ = false;
    cursor_ = i;
    if (WhenSel) WhenSel();
}

// Up or Down with no cursor goes to item 0. Moving keys return true even on an empty list; codes
// with modifier flags match no case and return false.
bool ListCtrl::Key(dword key, int count) {
    int n = GetCount();
    // sizeHintForRow is -1 for an empty list, hence the inner max; the outer one makes a page at
    // least one row. A height of 300 with rows of 40 gives 7.
    int page = std::max(1, list_->viewport()->height() / std::max(1, list_->sizeHintForRow(0)));
    int to = cursor_;
    switch (key) {
    case K_UP:
        to = std::max(cursor_ - 1, 0);
        break;
    case K_DOWN:
        to = std::min(cursor_ + 1, n - 1);
        break;
    case K_PAGEUP:
        to = std::max(cursor_ - page, 0);
        break;
    case K_PAGEDOWN:
        to = std::min(cursor_ + page, n - 1);
        break;
    case K_HOME:
        to = 0;
        break;
    case K_END:
        to = n - 1;
        break;
    case K_RETURN_KEY:
        if (cursor_ < 0) return false;
        if (WhenAction) WhenAction();
        return true;
    default:
        return false;
    }
    if (n > 0) SetCursor(to);
    return true;
}

void ListCtrl::Layout() {
    list_->setGeometry(ToQRect(GetView()));
}
