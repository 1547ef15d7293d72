// The system clipboard, plain text only. A program empties the clipboard and then appends the
// same text in as many forms as it likes; every form stays on the clipboard together.
//
// Forms: Unicode text (what other programs read as text/plain in UTF-8) and 8-bit text in the
// system code page (the locale's character set, offered as "text/plain;charset=<name>").
// Needs the QApplication (see toolkit/Application.h).
#pragma once

#include <string>
#include <string_view>

void ClearClipboard();
// Appends the text as 8-bit bytes in the system code page.
void AppendClipboardText(std::string_view bytes);
void AppendClipboardUnicodeText(std::u16string_view text);

// The 8-bit form when the clipboard holds one, otherwise its Unicode text converted to the
// system code page; empty when there is no text.
std::string ReadClipboardText();
// The Unicode text; when only an 8-bit form is there, that converted from the system code page.
std::u16string ReadClipboardUnicodeText();

// The primary selection of X11 desktops, what a middle click pastes: the text a program offers
// there replaces what was offered before (the clipboard stays as it is). Where the desktop has
// none (the offscreen platform, a Wayland compositor without it), the text is kept here, so
// that ReadSelectionText still answers it and the program behaves alike everywhere.
bool HasSystemSelection();
void SetSelectionText(std::u16string_view text);
std::u16string ReadSelectionText();

// The system code page's name as iconv knows it ("UTF-8", "ANSI_X3.4-1968", ...).
std::string GetSystemCharset();
// Conversions to and from the system code page. Units the code page cannot hold become '?';
// bytes that do not decode become U+FFFD.
std::string ToSystemCharset(std::u16string_view text);
std::u16string FromSystemCharset(std::string_view bytes);
