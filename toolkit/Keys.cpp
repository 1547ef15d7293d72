/*
 * Translates Qt key presses into the toolkit's codes and names those codes for display.
 * TranslateKey takes the key from VirtualKeyOf and the modifiers from KeyFlagsOf, puts the
 * combined key code first and appends typed characters after it. The QKeyEvent overload only
 * filters and unpacks the event before passing it on. GetKeyDesc works from the codes alone,
 * without Qt.
 */
#include "toolkit/Keys.h"

#include <QKeyEvent>

namespace {

// Unshifted US-layout keys of the punctuation Qt reports by the character they type.
struct PunctuationKey {
    int qt_key;
    int vk;
};
// Both characters of a key share one code, since Qt reports the typed one: Shift with "=" arrives
// as Key_Plus and still gives 0xBB.
constexpr PunctuationKey kPunctuation[] = {
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},      {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},      {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},      {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},  {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},     {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},   {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},  {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},    {Qt::Key_ParenRight, 0x30},
};

} // namespace

// The range arithmetic relies on Qt numbering letters, digits and function keys consecutively:
// Key_C gives 0x41 + 2 = 0x43. A keypad 5 gives 0x65, the main one 0x35.
int VirtualKeyOf(int qt_key, bool keypad) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 0x41 + (qt_key - Qt::Key_A);
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return (keypad ? 0x60 : 0x30) + (qt_key - Qt::Key_0);
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 0x70 + (qt_key - Qt::Key_F1);
    switch (qt_key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Menu:
        return 0x5D;
    default:
        break;
    }
    // Checked before the table below, which would otherwise give keypad "+" the main keyboard's
    // 0xBB instead of 0x6B. Other keypad keys fall through to it.
    if (keypad) {
        switch (qt_key) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            break;
        }
    }
    for (const PunctuationKey& p : kPunctuation)
        if (p.qt_key == qt_key) return p.vk;
    return 0;
}

dword KeyFlagsOf(unsigned modifiers) {
    dword flags = 0;
    if (modifiers & Qt::ControlModifier) flags |= K_CTRL;
    if (modifiers & Qt::ShiftModifier) flags |= K_SHIFT;
    if (modifiers & Qt::AltModifier) flags |= K_ALT;
    return flags;
}

std::vector<dword> TranslateKey(int qt_key, unsigned modifiers, const char16_t* text,
                                int text_len) {
    std::vector<dword> codes;
    dword flags = KeyFlagsOf(modifiers);
    // Qt reports Shift+Tab as Key_Backtab; the flag is forced so the result is Tab with K_SHIFT,
    // 0x50009.
    if (qt_key == Qt::Key_Backtab) flags |= K_SHIFT;
    int vk = VirtualKeyOf(qt_key, modifiers & Qt::KeypadModifier);
    // The parts occupy separate bits, so adding equals or-ing: Ctrl+C gives 0x43 + 0x10000 +
    // 0x20000 = 0x30043.
    if (vk) codes.push_back(dword(vk) + K_DELTA + flags);

    if (flags & (K_CTRL | K_ALT)) return codes;
    // These characters are below 32 and would be dropped by the filter at the end, so they are
    // chosen by key.
    switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        codes.push_back(K_ENTER);
        return codes;
    case Qt::Key_Tab:
        codes.push_back(K_TAB_CHAR);
        return codes;
    case Qt::Key_Backspace:
        codes.push_back(K_BACKSPACE_CHAR);
        return codes;
    default:
        break;
    }
    // A character outside the basic plane has two UTF-16 units and so adds two codes. Text is
    // delivered even when the key itself has no virtual key.
    for (int i = 0; i < text_len; ++i)
        if (text[i] >= 32 && text[i] != 127) codes.push_back(text[i]);
    return codes;
}

std::vector<dword> TranslateKey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) return {};
    // Held in a local because utf16() points into the string, which must live through the call.
    QString text = event.text();
    return TranslateKey(event.key(), event.modifiers(),
                        reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
}

std::string GetKeyDesc(dword key) {
    if (key < K_DELTA) return {};
    std::string desc;
    if (key & K_CTRL) desc += "Ctrl+";
    if (key & K_ALT) desc += "Alt+";
    if (key & K_SHIFT) desc += "Shift+";
    int vk = int(key & K_KEYMASK);
    // Letter and digit virtual keys equal their ASCII codes, so 0x41 prints as "A".
    if ((vk >= 0x41 && vk <= 0x5A) || (vk >= 0x30 && vk <= 0x39)) return desc + char(vk);
    if (vk >= 0x70 && vk <= 0x87) return desc + "F" + std::to_string(vk - 0x6F);
    if (vk >= 0x60 && vk <= 0x69) return desc + "Num " + char('0' + vk - 0x60);
    struct Named {
        int vk;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {0x08, "Backspace"}, {0x09, "Tab"},    {0x0D, "Enter"}, {0x13, "Pause"}, {0x1B, "Esc"},
        {0x20, "Space"},     {0x21, "PgUp"},   {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},
        {0x25, "Left"},      {0x26, "Up"},     {0x27, "Right"}, {0x28, "Down"},  {0x2C, "Print"},
        {0x2D, "Insert"},    {0x2E, "Delete"}, {0x5D, "Menu"},  {0xBA, ";"},     {0xBB, "="},
        {0xBC, ","},         {0xBD, "-"},      {0xBE, "."},     {0xBF, "/"},     {0xC0, "`"},
        {0xDB, "["},         {0xDC, "\\"},     {0xDD, "]"},     {0xDE, "'"},
    };
    for (const Named& n : kNames)
        if (n.vk == vk) return desc + n.name;
    // Codes missing from the table get their decimal number: 0x6B reads "Key 107".
    return desc + "Key " + std::to_string(vk);
}
