// The translation lookup for interface texts.
//
// t_("text") gives the text's translation for the current language. No translations ship, so it
// gives the text as written. Every t_ use in the program is registered at static
// initialisation, so the table of interface texts is complete before main runs;
// "--export-tr" prints it (ExportTranslations). t_ takes string literals only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit_tr {

// A string literal as a template argument.
template <size_t N> struct Literal {
    char text[N];
    constexpr Literal(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// Adds the text to the table (once); returns true.
bool Register(const char* text);

template <Literal L> struct Text {
    static inline const bool registered = Register(L.text);
    static const char* Get() {
        (void)registered;
        return L.text;
    }
};

} // namespace toolkit_tr

#define t_(literal) (::toolkit_tr::Text<::toolkit_tr::Literal(literal)>::Get())

// The translation of a text known only at run time (also as written).
std::string Translate(std::string_view text);

// An interface text with its places filled: %1 becomes the first of `args`, %2 the second, and
// so on up to %9, in one pass (what an argument holds is never read as a place). A place
// without an argument, and a % not followed by a digit from 1 to 9, stay as written. The text
// and the arguments are UTF-8; bytes that are not (a file name's, say) become U+FFFD.
std::string Format(std::string_view text, std::initializer_list<std::string_view> args);

// Every registered interface text, sorted, without repeats.
std::vector<std::string> GetTranslationTable();

// Prints the table: a header line, then one C-quoted text per line.
void ExportTranslations(FILE* out);
