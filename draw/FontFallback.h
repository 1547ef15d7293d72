// Font fallback per grapheme cluster.
//
// A cluster (a base with its marks, an emoji sequence, a surrogate pair) is drawn with one font
// file, so that its marks are positioned against their base and its sequence forms one picture:
//   1. an emoji sequence (VS16, a skin tone, a ZWJ sequence of pictographs, a flag, a keycap, a
//      tag sequence, or a pictograph shown as a picture by default) takes the first colour font
//      of fontconfig's "emoji" list that covers it (Noto Color Emoji where installed);
//   2. otherwise the run's own face when it covers the whole cluster;
//   3. otherwise the first font of fontconfig's sorted list for the run's family, style and
//      language that covers the whole cluster: the language orders the list, so that Chinese,
//      Japanese and Korean text each get their own glyph forms ("zh-cn", "ja", "ko");
//   4. otherwise the first font of that list that has the cluster's first character, and
//      failing that the run's face (which then draws its missing-glyph box).
// Covering means having a glyph for every code point but the default ignorable ones (ZWJ, ZWNJ,
// variation selectors, tags), which the shaper hides when the font lacks them.
//
// The sorted lists are cached per (family, bold, italic, language) and the answers per cluster
// within each list. Everything here is for the thread that lays out and paints (as the metrics
// are); the returned pointers stay valid for the process.
#pragma once

#include "draw/Draw.h"

#include <string>
#include <string_view>

// The file of the font's face and style, with face 0 and a height of 0 resolved as the metrics
// resolve them: the very match the metrics measure with. nullptr only when fontconfig offers no
// font at all.
const FontFileId* GetFontFile(Font font);

// The file that draws `cluster` (the 16-bit units of one grapheme cluster) in a run of `font` in
// `language` (a BCP 47 tag in any case, "zh-cn"; empty for none), by the rules above. An empty
// cluster gives the run's face. nullptr only when fontconfig offers no font at all.
const FontFileId* GetClusterFont(Font font, std::string_view language, std::u16string_view cluster);

// Whether the cluster is an emoji sequence that is shown as a picture (rule 1). U+FE0E (text
// presentation) after the first character makes it text.
bool IsEmojiCluster(std::u16string_view cluster);

// Whether the file has a glyph for every code point of the cluster but the default ignorable
// ones. False for a file fontconfig does not know.
bool FontCoversCluster(const FontFileId& file, std::u16string_view cluster);
