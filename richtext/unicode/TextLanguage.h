// The language of a run as a BCP 47 tag, for the break iterators, fallback fonts and shaping.
#pragma once

#include <cstdint>
#include <string>

namespace unicode {

// The tag of a packed language code as the run formats hold it (two letters, a separator, two
// letters; each letter's capital minus 64, packed as first << 15, second << 10, third << 5,
// fourth): 178867 ("EN-US") gives "en-us". A code whose region is empty gives the language alone;
// 0 and codes that are not two letters and two letters give "".
std::string LanguageTag(uint32_t code);

} // namespace unicode
