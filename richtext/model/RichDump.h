// A document as JSON, for tests and for the command-line dump.
//
// {"styles": [...], "parts": [...]}. A style is {"id", "name", "next", "format"} with ids as 32
// hexadecimal digits; a part is {"para": {"style", "format", "runs"}} or
// {"table": {"format", "rows": [[cell, ...], ...]}}; a run is {"text", "format"},
// {"object": {...}, "format"} or {"field": {...}, "format"}; a cell is {"valid", "extra_rows",
// "extra_columns", "format", "text": {"parts": [...]}}. Fields keep their names in the model;
// colours are the model's 32-bit integers; strings are UTF-8 (bytes that are not UTF-8 and
// lone surrogates come out as U+FFFD).
#pragma once

#include "richtext/model/RichText.h"

#include <string>

std::string DumpRichTextJson(const RichText& text);
// The parts of one part list, unpacked against `styles`: the value of "parts".
std::string DumpRichTxtPartsJson(const RichTxt& txt, const RichStyles& styles);
