// UTF-8 for the whole engine: one decoder and one encoder.
#pragma once

#include <string>
#include <string_view>

// Text as UTF-8 decoded leniently: malformed sequences give U+FFFD, nothing fails.
std::u16string Utf8ToWide(std::string_view text);
