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

#include <functional>
#include <string>
#include <string_view>

std::string DumpRichTextJson(const RichText& text);
// The same text handed to `sink` in pieces of a few tens of kilobytes (each ends between two
// parts), so that a caller can write a dump larger than memory would hold whole. Stops as soon
// as the sink answers false, and answers whether every piece was taken.
bool DumpRichTextJson(const RichText& text, const std::function<bool(std::string_view)>& sink);
// The parts of one part list, unpacked against `styles`: the value of "parts".
std::string DumpRichTxtPartsJson(const RichTxt& txt, const RichStyles& styles);
