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
#include <vector>

// The error that stopped reading.
struct QtfError {
    std::string message; // as the error line shows it, e.g. "Unmatched ']'"
    // Byte offset into the text where reading stopped: the error line's excerpt starts here, and
    // the code at fault ends at or just before it.
    size_t offset = 0;

    bool operator==(const QtfError&) const = default;
};

// What the reader can tell a checker about a text beside the error that stops it, each at a byte
// offset of the text: problems it reads past (an unknown code, an unknown style, a size beyond
// any page, a block or table never closed, an object nothing can show), and every label and
// link target it reads, so that a checker can hold them against the other texts. Reading with a
// sink gives the same document as reading without one; at most 10,000 of each are noted.
enum class QtfSeverity : uint8_t { Warning, Error };
struct QtfDiagnostic {
    size_t offset = 0; // where the code at fault starts
    QtfSeverity severity = QtfSeverity::Warning;
    std::string message;
    // Another place the message ends by naming ("... opened at"): a checker writes it after it.
    std::optional<size_t> related;
    bool operator==(const QtfDiagnostic&) const = default;
};
struct QtfMark {
    size_t offset = 0; // where the code's text starts
    std::string text;  // the label or the link target, as the document keeps it
    bool operator==(const QtfMark&) const = default;
};
struct QtfDiagnostics {
    std::vector<QtfDiagnostic> problems; // in the order they were read
    std::vector<QtfMark> labels;         // every ":" code with a label
    std::vector<QtfMark> links;          // every "^" code with a target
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

// The same, telling `diagnostics` (when not null) what QtfDiagnostics holds; the error that
// stops reading is in `error` alone.
RichText ReadQtfDocument(std::string_view text, std::optional<QtfError>& error,
                         QtfDiagnostics* diagnostics);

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
