// Document colours for a dark paper.
//
// Documents are written for white paper. On a dark paper their colours are mapped so that they
// keep their meaning: the hue stays, the lightness is flipped in OKLab around the paper (white
// becomes the paper, black becomes white), and a colour meant to be read is then made lighter
// until it stands out from the paper by the contrast ratio of the web's accessibility guidelines
// (4.5:1), as far as white allows. Chroma that no sRGB colour has at the new lightness is
// reduced, hue kept. Null and the invert colour are returned unchanged.
//
// Simply painting all text in one light colour was rejected: headings, links and red warnings
// would all look like the body text.
//
// The functions are pure: a colour always maps to the same colour for the same paper. They keep
// a small per-thread cache, so a painter may call them for every run.
#pragma once

#include "draw/Color.h"

// Whether `paper` is dark: its grey level (77 R + 151 G + 28 B) / 256 is below 100. On any
// other paper both maps are the identity.
bool IsDarkPaper(Color paper);

// Text, lines, bullets: flipped, then at least kDarkInkContrast against `paper`.
Color DarkInk(Color c, Color paper);
// Backgrounds of runs, cells and tables: flipped only (a white background becomes the paper).
Color DarkFill(Color c, Color paper);

constexpr double kDarkInkContrast = 4.5;

// The fills text is marked with: found text (every match, and the current one over them) and
// the highlighted paragraph of a link's label. On dark paper the text is light, so they are dark.
struct MarkColors {
    Color match;
    Color current_match;
    Color highlight;
};
constexpr MarkColors kLightPaperMarks = {Color(255, 226, 110), Color(255, 150, 40),
                                         Color(255, 255, 0)};
constexpr MarkColors kDarkPaperMarks = {Color(110, 90, 0), Color(170, 70, 0), Color(90, 80, 0)};

// The paper of a dark desktop theme, where a program picks one of its own (a picture drawn as a
// dark theme would show it): the dark grey of common dark themes.
constexpr Color kDarkThemePaper = Color(36, 36, 36);

// The contrast ratio of two colours, (L1 + 0.05) / (L2 + 0.05) with L the relative luminance of
// sRGB and L1 the larger: 1 for equal colours, 21 for black on white.
double ContrastRatio(Color a, Color b);

// A colour in OKLab: L from 0 (black) to 1 (white); a and b the opponent axes.
struct OkLab {
    double L = 0, a = 0, b = 0;
};
OkLab ToOkLab(Color c);
