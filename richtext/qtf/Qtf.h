// The QTF reader: turns QTF markup into a RichText.
//
// Chief header of the reader, and all of its public interface. Reading never throws: a syntax
// error ends reading, and the document built so far comes back with a dark red "ERROR: " line at
// its end. Callers that need to know, such as tools and tests, ask for the error itself.
#pragma once

#include "richtext/model/RichText.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The error that stopped reading.
struct QtfError {
    std::string message; // as the error line shows it, e.g. "Unmatched ']'"
    // Byte offset into the text where reading stopped: the error line's excerpt starts here, and
    // the code at fault ends at or just before it.
    size_t offset = 0;

    bool operator==(const QtfError&) const = default;
};

// Which colours the colour codes give: their fixed values, or for some of them the toolkit's
// system colours.
enum class QtfColors : bool { Fixed = false, System = true };
// An access key of none: no character is underlined.
constexpr uint8_t kNoAccessKey = 0;

// Reads one QTF text. `use_system_colors` chooses the colours of the colour codes; `access_key`
// (an upper-case letter, or kNoAccessKey) underlines the first character whose base letter
// matches it. The text ends at its end or at its first zero byte. The view and the help window
// read with the defaults.
RichText ReadQtfDocument(std::string_view text, QtfColors use_system_colors = QtfColors::Fixed,
                         uint8_t access_key = kNoAccessKey);

// The same, and `error` tells whether reading stopped at an error: the first one, or
// std::nullopt when the whole text was read.
RichText ReadQtfDocument(std::string_view text, std::optional<QtfError>& error,
                         QtfColors use_system_colors = QtfColors::Fixed,
                         uint8_t access_key = kNoAccessKey);

// The same for a text that ends at its first zero byte, read in place: a text in a view is
// copied first to give it one.
RichText ReadQtfZeroTerminated(const char* text, std::optional<QtfError>& error,
                               QtfColors use_system_colors = QtfColors::Fixed,
                               uint8_t access_key = kNoAccessKey);

// A std::string has its zero byte already: read in place, without the copy (a whole byte an
// input byte at the peak).
template <class S>
requires std::same_as<S, std::string>
    RichText ReadQtfDocument(const S& text, std::optional<QtfError>& error,
                             QtfColors use_system_colors = QtfColors::Fixed,
                             uint8_t access_key = kNoAccessKey) {
    return ReadQtfZeroTerminated(text.c_str(), error, use_system_colors, access_key);
}
template <class S>
requires std::same_as<S, std::string>
    RichText ReadQtfDocument(const S& text, QtfColors use_system_colors = QtfColors::Fixed,
                             uint8_t access_key = kNoAccessKey) {
    std::optional<QtfError> error;
    return ReadQtfZeroTerminated(text.c_str(), error, use_system_colors, access_key);
}
