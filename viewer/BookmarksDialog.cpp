#include "viewer/BookmarksDialog.h"

#include <algorithm>

namespace {

constexpr int kSpace = 6;
// The dialog's size at opening, in pixels.
constexpr int kWidth = 520;
constexpr int kHeight = 360;

} // namespace

BookmarksDialog::BookmarksDialog(Bookmarks& store) : bookmarks(store) {
    Title(t_("Organise Bookmarks"));
    Sizeable();
    title.NullText(t_("Title"));
    rename.SetLabel(t_("Rename")).Tip(t_("Give the selected bookmark the title in the field"));
    remove.SetLabel(t_("Delete")).Tip(t_("Delete the selected bookmark"));
    up.SetLabel(t_("Move Up")).Tip(t_("Move the selected bookmark up the menu"));
    down.SetLabel(t_("Move Down")).Tip(t_("Move the selected bookmark down the menu"));
    close.SetLabel(t_("Close"));
    rename.WhenPush = [this] { Rename(); };
    remove.WhenPush = [this] { Delete(); };
    up.WhenPush = [this] { MoveUp(); };
    down.WhenPush = [this] { MoveDown(); };
    close.WhenPush = [this] { Close(); };
    list.WantFocus();
    list.WhenSel = [this] {
        const int i = list.GetCursor();
        title.SetText(i >= 0 && i < bookmarks.GetCount() ? bookmarks.GetList()[size_t(i)].title
                                                         : std::string());
        for (Button* b : {&rename, &remove, &up, &down}) b->Enable(i >= 0);
        up.Enable(i > 0);
        down.Enable(i >= 0 && i + 1 < bookmarks.GetCount());
    };
    WhenEscape = [this] { Close(); };
    for (Ctrl* c :
         std::initializer_list<Ctrl*>{&list, &title, &rename, &remove, &up, &down, &close})
        Add(*c);
    Fill(0);
    Rect area = GetWorkArea();
    SetRect(area.left + (area.Width() - kWidth) / 2, area.top + (area.Height() - kHeight) / 2,
            kWidth, kHeight);
}

BookmarksDialog::~BookmarksDialog() = default;

Button& BookmarksDialog::GetButton(int i) {
    Button* buttons[] = {&rename, &remove, &up, &down, &close};
    return *buttons[std::clamp(i, 0, 4)];
}

void BookmarksDialog::Fill(int cursor) {
    list.Clear();
    for (const Bookmarks::Bookmark& mark : bookmarks.GetList())
        list.Add({{mark.title.empty() ? mark.link : mark.title}, {mark.link, false, true}});
    const int n = bookmarks.GetCount();
    list.SetCursor(n == 0 ? -1 : std::clamp(cursor, 0, n - 1));
    // SetCursor says nothing when the index stays: the buttons follow the new list anyway.
    if (list.WhenSel) list.WhenSel();
}

void BookmarksDialog::Select(int i) {
    list.SetCursor(i);
}

int BookmarksDialog::Resync() {
    const int i = list.GetCursor();
    if (i < 0 || i >= bookmarks.GetCount()) return -1;
    const Bookmarks::Bookmark mark = bookmarks.GetList()[size_t(i)];
    std::optional<std::string> note = bookmarks.Reload();
    if (!note && bookmarks.GetCount() > i && bookmarks.GetList()[size_t(i)] == mark) return i;
    if (note) Tell(*note);
    const auto& marks = bookmarks.GetList();
    auto it = std::find(marks.begin(), marks.end(), mark);
    const int found = it == marks.end() ? -1 : int(it - marks.begin());
    Fill(found < 0 ? i : found);
    return found;
}

void BookmarksDialog::Rename() {
    const std::string text = title.GetText();
    const int i = Resync();
    if (i < 0 || !bookmarks.Rename(i, text)) return;
    Save();
    Fill(i);
}

void BookmarksDialog::Delete() {
    const int i = Resync();
    if (i < 0 || !bookmarks.Remove(i)) return;
    Save();
    Fill(i);
}

void BookmarksDialog::MoveUp() {
    const int i = Resync();
    if (i < 0 || !bookmarks.Move(i, -1)) return;
    Save();
    Fill(i - 1);
}

void BookmarksDialog::MoveDown() {
    const int i = Resync();
    if (i < 0 || !bookmarks.Move(i, 1)) return;
    Save();
    Fill(i + 1);
}

void BookmarksDialog::Save() {
    if (std::optional<std::string> error = bookmarks.Save()) Tell(*error);
}

void BookmarksDialog::Tell(const std::string& text) {
    if (WhenStatus) WhenStatus(text);
}

bool BookmarksDialog::Key(dword key, int count) {
    switch (key) {
    case K_ENTER:
        Rename();
        return true;
    case K_DELETE:
        Delete();
        return true;
    default:
        return TopWindow::Key(key, count);
    }
}

void BookmarksDialog::Layout() {
    const Size size = GetSize();
    int bw = 0, bh = title.GetMinSize().cy;
    for (Button* b : {&rename, &remove, &up, &down, &close}) {
        bw = std::max(bw, b->GetMinSize().cx);
        bh = std::max(bh, b->GetMinSize().cy);
    }
    const int right = std::max(size.cx - kSpace - bw, kSpace);
    const int field_y = std::max(size.cy - kSpace - bh, kSpace);
    list.SetRect(kSpace, kSpace, std::max(right - 2 * kSpace, 0),
                 std::max(field_y - 2 * kSpace, 0));
    title.SetRect(kSpace, field_y, std::max(right - 2 * kSpace, 0), bh);
    rename.SetRect(right, field_y, bw, bh);
    int y = kSpace;
    for (Button* b : {&remove, &up, &down}) {
        b->SetRect(right, y, bw, bh);
        y += bh + kSpace;
    }
    close.SetRect(right, std::max(field_y - kSpace - bh, y), bw, bh);
}
