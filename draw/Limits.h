// Limits on what outside input can make the program do.
//
// Everything the engine reads from outside (QTF text, packed paragraphs, topic blocks, object
// payloads, PNG and BMP files, recorded drawings) is held to these numbers, so that no input
// can crash the program, hang it, or make it allocate more than the input justifies. Each limit
// is far beyond what a real document needs; input beyond it is treated as damaged, the way its
// reader treats any other damage. Header-only and free of dependencies, so every layer can use
// it.
#pragma once

#include <cstdint>

namespace limits {

// ---- images ---------------------------------------------------------------------------------

// Pixels in one image, whichever producer makes it (decoders, payloads, surfaces, rescaling):
// 2^26 pixels are 256 MB of RGBA, more than any picture a help document shows.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
// Width or height of a decoded image: the widest image payload (16-bit fields) and no wider.
constexpr int kMaxImageDimension = 1 << 16;
// PNG ancillary chunks (text, profiles) beyond this size are dropped, not read into memory.
constexpr int64_t kMaxPngChunkBytes = int64_t(8) << 20;
// A run-length BMP may describe at most this many pixels per byte of its file: an RLE8 run of
// two bytes covers 255 pixels, and blank rows cost a few bytes each, so real files stay far
// below; a header alone cannot claim a picture of 2^26 pixels.
constexpr int64_t kMaxRlePixelsPerByte = 1024;

// ---- zlib -----------------------------------------------------------------------------------

// Deflate cannot compress better than 1032 to 1 (258 bytes per match of at most two bits), so
// no zlib stream inflates to more than this many times its compressed size. Readers inflate to
// the size their format fixes where there is one, and never beyond this bound.
constexpr int64_t kMaxInflateRatio = 1032;
// The most a zlib stream of `compressed` bytes can inflate to, plus a little for stream headers.
constexpr int64_t MaxInflatedSize(int64_t compressed) {
    return compressed <= 0 ? 0 : (compressed + 64) * kMaxInflateRatio;
}
// Whether a stream of `compressed` bytes can possibly inflate to `expected` bytes: a size that
// could never come out is refused before anything is allocated for it.
constexpr bool CanInflateTo(int64_t compressed, int64_t expected) {
    return expected >= 0 && expected <= MaxInflatedSize(compressed);
}

// ---- recorded drawings ----------------------------------------------------------------------

// Drawings nested inside drawings: each level is replayed inline; real drawings nest once.
constexpr int kMaxDrawingDepth = 8;
// Commands one replay runs, nested drawings included: a bound on work whatever the stream.
constexpr int64_t kMaxDrawingCommands = int64_t(1) << 20;
// Every command takes at least one byte of the stream, so a replay runs no more commands than
// the stream has bytes; a stream that asks for more is malformed.
constexpr int64_t kMaxDrawingCommandsPerByte = 1;
// A font's width at most this many times its height. No typeface is drawn anywhere near this
// wide, and the rasteriser fails on glyphs stretched hundreds of times (it crashed Qt 6.4).
constexpr int kMaxFontStretch = 64;
// Coordinates a surface accepts, in its units: beyond this, rectangles are clipped before they
// reach the painter (a picture 4 million pixels wide is no picture).
constexpr int kMaxSurfaceCoordinate = 1 << 22;

// ---- QTF and the model ------------------------------------------------------------------------

// Open "[" format blocks: the reader keeps a saved format per block; real topics use fewer than
// ten.
constexpr int kMaxFormatDepth = 1000;
// Tables open inside tables (and so cell texts inside cell texts): each open level holds a
// table under way; real documents nest two or three.
constexpr int kMaxTableDepth = 100;
// Cells of the grids old-form ("++") tables become: every distinct cell boundary of any row is
// a column of every row, so rows of unlike cells multiply (a hundred rows of 1, 2, ... 100 cells
// make 300 000), each grid cell costing about a hundred bytes. Beyond the cells their text
// writes, the grids of one document may hold kOldTableGridExtra cells, and one more for every
// kOldTableGridBytesPerExtraCell bytes of text read so far, in all: a budget for the whole text,
// as many small tables would otherwise multiply a per-table allowance. Real tables of this form
// have a few rows and layouts.
constexpr int64_t kOldTableGridExtra = 65536;
constexpr int64_t kOldTableGridBytesPerExtraCell = 16;
// Fields nested in the runs of fields in a packed paragraph: no field type nests at all.
constexpr int kMaxFieldNesting = 16;

// ---- layout and painting ----------------------------------------------------------------------

// Lengths layout computes with (margins, indents, tab stops, object sizes), in dots: 2^24 dots
// are 700 metres, and sums of a few of them stay far inside int.
constexpr int kMaxLayoutExtent = 1 << 24;
// Repeated marks painted along one line (tab fills, dashes): a line is never wider than this
// many marks on any surface.
constexpr int kMaxPaintRepeats = 20000;
// Thousands written as "m" in roman numbering; larger numbers are written in digits, so a huge
// counter cannot make a huge text.
constexpr int kMaxRomanThousands = 100;

} // namespace limits
