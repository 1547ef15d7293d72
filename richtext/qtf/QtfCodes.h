// The reference of QTF's codes, as data: every code the reader takes inside a format block
// ("[" codes " " text "]"), every table and cell format code ("{{" widths codes " ", "::" codes
// " ") and every sequence of its main loop, with its arguments, the model
// field it sets, where the packed paragraph keeps that field, a one-line description and an
// example. A tool prints it as the authors' manual page; a test holds the reader's code switch
// and this table to each other, so a code added to one and not the other fails it.
#pragma once

#include "richtext/model/RichFormatFields.h"

#include <optional>
#include <span>
#include <string>

enum class QtfCodeKind : uint8_t {
    RunFormat,  // a format-block code that changes the character format
    ParaFormat, // a format-block code that changes the paragraph format
    Reader,     // a format-block code that changes the reader's state, no format field
    Table,      // a table or cell format code, after "{{" and its widths or after "::"
    Sequence,   // a sequence of the main loop, outside format blocks
};

struct QtfCode {
    const char* code; // as written, e.g. "*", "+", "$$"
    QtfCodeKind kind;
    const char* arguments;          // what follows the code, "" for none
    const char* sets;               // the model field it sets, as the model names it; "" for none
    std::optional<RichField> field; // that field in the format table, when it is one
    const char* description;
    const char* example; // a QTF text that reads without an error and shows the code
};

// Every code, format-block codes first in the order a manual lists them.
std::span<const QtfCode> QtfCodes();

// Where the packed paragraph keeps what the code sets: "header bit 0x0400", "run codes 12, 13,
// 14", "run code 5", or a note for a code that sets no packed field.
std::string QtfPackedCode(const QtfCode& code);
