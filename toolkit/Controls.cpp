/*
 * Each control here creates one Qt widget as its child, hands it texts converted to QString and
 * stretches it over the view in Layout, inside any frames. User actions come back through Qt
 * signals to WhenPush and WhenAction, which are looked up at each signal and so may be set or
 * replaced at any time. The edit field also filters the key events of its line edit.
 */
#include "toolkit/Controls.h"

#include "toolkit/QtBridge.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace toolkit_internal;

// --- Label -------------------------------------------------------------------------------------

Label::Label() : label_(new QLabel(this)) {}

Label::~Label() = default;

Label& Label::SetText(std::string_view text) {
    text_ = text;
    label_->setText(ToQString(text_));
    return *this;
}

Size Label::GetMinSize() const {
    QSize s = label_->sizeHint();
    return {s.width(), s.height()};
}

void Label::Layout() {
    label_->setGeometry(ToQRect(GetView()));
}

// --- Button ------------------------------------------------------------------------------------

Button::Button() : button_(new QPushButton(this)) {
    button_->setFocusPolicy(Qt::TabFocus);
    // Inside a QDialog an auto-default button would answer Enter; this one must not.
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, this, [this] {
        if (WhenPush) WhenPush();
    });
}

Button::~Button() = default;

Button& Button::SetLabel(std::string_view text) {
    label_ = text;
    button_->setText(ToQString(label_));
    return *this;
}

Button& Button::Tip(std::string_view text) {
    button_->setToolTip(ToQString(text));
    button_->setAccessibleName(ToQString(text));
    return *this;
}

Size Button::GetMinSize() const {
    QSize s = button_->sizeHint();
    return {s.width(), s.height()};
}

void Button::Push() {
    // Goes through the clicked signal, so WhenPush runs as for a real click, and a disabled button
    // does nothing.
    button_->click();
}

void Button::Layout() {
    button_->setGeometry(ToQRect(GetView()));
}

// --- EditField ---------------------------------------------------------------------------------

EditField::EditField() : edit_(new QLineEdit(this)) {
    edit_->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the field lands in the line edit, and hasFocus on the field then answers for
    // the line edit, which SetFocus relies on.
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    // textEdited, unlike textChanged, is not emitted for setText.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (WhenAction) WhenAction();
    });
}

EditField::~EditField() = default;

EditField& EditField::SetText(std::string_view text) {
    edit_->setText(ToQString(text));
    return *this;
}

std::string EditField::GetText() const {
    return FromQString(edit_->text());
}

EditField& EditField::NullText(std::string_view text) {
    edit_->setPlaceholderText(ToQString(text));
    // Only the first non-empty hint becomes the name; later hints change just the placeholder.
    if (edit_->accessibleName().isEmpty()) edit_->setAccessibleName(ToQString(text));
    return *this;
}

void EditField::SelectAll() {
    edit_->selectAll();
}

bool EditField::IsSelectedAll() const {
    // An empty field counts as fully selected, since typing replaces nothing there.
    return edit_->text().isEmpty() || edit_->selectedText() == edit_->text();
}

Size EditField::GetMinSize() const {
    QSize s = edit_->sizeHint();
    return {s.width(), s.height()};
}

void EditField::Layout() {
    edit_->setGeometry(ToQRect(GetView()));
}

bool EditField::eventFilter(QObject* watched, QEvent* e) {
    if (watched != edit_ || e->type() != QEvent::KeyPress) return false;
    // The window's accelerators first, for keys with Ctrl or Alt; then the line edit; what it
    // leaves goes along our chain of owners (Ctrl::event, through Qt's propagation to us).
    QKeyEvent* k = static_cast<QKeyEvent*>(e);
    if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    std::vector<dword> codes = TranslateKey(*k);
    if (codes.empty()) return false;
    QPointer<EditField> self = this;
    Ctrl* top = GetTopCtrl();
    // Only the first code of the key is offered, and straight to the top control, passing over the
    // Key handlers of the field and its owners.
    if (top && top->HotKey(codes.front())) {
        e->accept();
        return true;
    }
    // HotKey may have destroyed the field even though it answered false. Returning true then keeps
    // Qt from delivering the event to the line edit, which is gone too.
    return !self;
}
