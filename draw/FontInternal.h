// Internal to draw/: how the surfaces find the face that draws a unit and the decoration
// metrics of a font. Layout never needs these; painting uses them so that it draws every unit
// with the face that measured it.
#pragma once

#include "draw/Font.h"

#include <string>

typedef struct _FcPattern FcPattern;

// Design units scaled to an em height and rounded half up (also below zero), with no hinting:
// the one rule by which every metric and glyph advance of a font file is scaled.
inline int64_t ScaleDesignUnits(int64_t units, int em, int upem) {
    const int64_t n = 2 * units * em + upem, d = 2 * int64_t(upem);
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

namespace draw_internal {

// A font with face 0 / height 0 replaced by the standard font and a negative height made
// positive; the face index is clamped to the table.
Font ResolveFont(Font font);

// The family that draws `ch` in `font`: the font's own family when its file has the unit,
// otherwise the fallback family fontconfig offers for it (the same one that measured it), or
// nullptr when no installed face has it. The returned string lives for the process.
const std::string* FamilyForUnit(Font font, char16_t ch);
// The same for a character beyond U+FFFF (the one SupplementaryAdvance measured with).
const std::string* FamilyForCharacter(Font font, char32_t c);

// fontconfig's match for the font's face and style (face 0 / height 0 resolved), the one its
// metrics are measured with; the fallback fonts take the run's own face from it. Kept for the
// process; nullptr when fontconfig matches nothing.
FcPattern* FaceMatch(Font font);

// The file fontconfig matches for the family and style (as FaceMatch does for a font's face);
// false when it matches none.
bool MatchedFile(const std::string& family, bool bold, bool italic, FontFileId& out);

// The family name of the font's own file (as fontconfig names it).
const std::string& PrimaryFamily(Font font);

// Underline and strikeout, in the font's units: offsets of the top of each bar from the
// baseline (positive downwards) and their thickness (at least 1).
struct TextDecoration {
    int underline_offset = 0;
    int underline_thickness = 1;
    int strikeout_offset = 0;
    int strikeout_thickness = 1;
};
TextDecoration GetTextDecoration(Font font);

// Creates the Qt application object on first use when the process has none, so that text and
// images can be painted without a window (see GuiBootstrap.cpp). Safe to call often.
void EnsureGuiApplication();

} // namespace draw_internal
