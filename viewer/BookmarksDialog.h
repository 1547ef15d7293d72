// BookmarksDialog: "Organise Bookmarks", the reader's list of bookmarks to rename, delete and
// reorder. Every change is saved at once (Bookmarks::Save); a failed save is told through
// WhenStatus, and the list stays as changed for this run.
//
//     BookmarksDialog dialog(bookmarks);
//     dialog.WhenStatus = [this](const std::string& text) { Status(text); };
//     dialog.Execute();
//
// The list shows each bookmark's title over its link; the field below it holds the selected
// bookmark's title, which "Rename" (or Enter in the field) gives it. Delete (also the Delete
// key in the list), "Move Up" and "Move Down" act on the selected bookmark; "Close" and Esc
// close the dialog. Before each change the file is read again when another window or run wrote
// it meanwhile, and the change goes to the same bookmark (found by its link, position and
// title), or nowhere when it is gone. GUI thread only.
#pragma once

#include "toolkit/Toolkit.h"
#include "viewer/Bookmarks.h"

#include <functional>
#include <string>

class BookmarksDialog : public TopWindow {
public:
    explicit BookmarksDialog(Bookmarks& bookmarks);
    ~BookmarksDialog() override;

    // The list's cursor (-1: none), as the user would select it.
    void Select(int i);
    int GetSelected() const { return list.GetCursor(); }
    // The commands of the buttons, on the selected bookmark.
    void Rename();
    void Delete();
    void MoveUp();
    void MoveDown();

    // Receives the messages for the status line (a save that failed, a file set aside).
    std::function<void(const std::string&)> WhenStatus;

    ListCtrl& GetList() { return list; }
    EditField& GetTitleField() { return title; }
    Button& GetButton(int i); // 0 Rename, 1 Delete, 2 Move Up, 3 Move Down, 4 Close

    bool Key(dword key, int count) override;
    void Layout() override;

private:
    // Fills the list from the store and selects `cursor` (clamped).
    void Fill(int cursor);
    // Reads the file again when it changed; the selected bookmark's index there, or -1.
    int Resync();
    void Save();
    void Tell(const std::string& text);

    Bookmarks& bookmarks;
    ListCtrl list;
    EditField title;
    Button rename, remove, up, down, close;
};
