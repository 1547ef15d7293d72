// Simple controls: a text label, a push button and a one-line edit field, each a Ctrl over the
// Qt widget that does the work (so screen readers and input methods see the real thing).
//
// Keys. An edit field keeps the keys that edit (letters, Backspace, Left, Home, Ctrl+A, Ctrl+C,
// Ctrl+V, ...); every key it does not use (Esc, Enter, Up, Down, F-keys) is dispatched as our
// codes from the field, so the field's Key, then its owners, then the window's accelerators see
// it. A key with Ctrl or Alt that is an accelerator of the window's bars runs the accelerator
// even while the field has the focus: the window's keys mean the same everywhere (Ctrl+X ends
// the program rather than cutting).
//
// Texts are UTF-8. GUI thread only.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

// A line of text.
class Label : public Ctrl {
public:
    Label();
    ~Label() override;

    Label& SetText(std::string_view text);
    std::string GetText() const { return text_; }
    // The width and height the text needs, in pixels.
    Size GetMinSize() const;

    void Layout() override;

private:
    QLabel* label_;
    std::string text_;
};

// A push button showing a text; WhenPush runs when it is clicked (or pressed with Space while
// it has the focus). It takes no focus from a click, so a click leaves the focus where it was.
class Button : public Ctrl {
public:
    Button();
    ~Button() override;

    Button& SetLabel(std::string_view text);
    std::string GetLabel() const { return label_; }
    // The tool tip, and the name screen readers say (the label when empty).
    Button& Tip(std::string_view text);
    Size GetMinSize() const;
    // Clicks the button as the user would.
    void Push();

    std::function<void()> WhenPush;

    void Layout() override;

private:
    QPushButton* button_;
    std::string label_;
};

// A one-line edit field. WhenAction runs after every change of the text by the user (typing,
// pasting, deleting), not after SetText.
class EditField : public Ctrl {
public:
    EditField();
    ~EditField() override;

    EditField& SetText(std::string_view text);
    std::string GetText() const;
    // The grey text shown while the field is empty (also the field's name for screen readers).
    EditField& NullText(std::string_view text);
    // Selects the whole text (what typing then replaces).
    void SelectAll();
    bool IsSelectedAll() const;
    Size GetMinSize() const;

    std::function<void()> WhenAction;

    void Layout() override;
    QLineEdit* GetQLineEdit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* edit_;
};
