// The bodies of the fuzz targets, one per reader of outside input.
//
// Each function takes one input as libFuzzer hands it over and runs it through a reader and
// whatever consumes the reader's result. They are called by the libFuzzer programs
// (FuzzMain.cpp, one program per target) and by the corpus replay test of every build
// (tests/fuzz), so a finding kept as a regression input is checked everywhere. A function
// returns normally for every input; a crash, a sanitizer report, a hang or an oversized
// allocation is the finding. Inputs may be any bytes, of any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using FuzzFunction = void (*)(std::string_view data);

struct FuzzTarget {
    const char* name;      // also the folder of its corpus and regressions
    FuzzFunction function; // the body
};

// Every target of this build, in a fixed order. The QTF targets are present when the QTF
// reader is part of the build.
const std::vector<FuzzTarget>& GetFuzzTargets();
// The target of that name; nullptr when there is none.
const FuzzTarget* FindFuzzTarget(std::string_view name);

// One input as the libFuzzer programs run it: the body, then the global state the input left
// behind trimmed to its bounds (the font metrics cache keeps only its most recent fonts), so
// that a million inputs hold no more than a few. Holding nothing past an input, the bodies
// are a safe point for that.
void RunFuzzInput(FuzzFunction function, std::string_view data);

// QTF text to a document, then every paragraph laid out (tables' cells included) at a width
// taken from the input's last byte.
void FuzzQtfLayout(std::string_view data);
// QTF text to a document, painted into a small image at the browser's zoom.
void FuzzQtfPaint(std::string_view data);
// QTF text to a document, laid out on the print job's page rectangle at 1:1 and painted page
// by page as printing paints it (the first pages and the last), onto a surface that checks what
// painting asks of it.
void FuzzQtfPrint(std::string_view data);
// QTF text to a document, its plain text, and a copy of a range chosen by the input's first
// bytes.
void FuzzQtfText(std::string_view data);
// A packed paragraph unpacked against a style format that is itself unpacked from the input's
// first part; then measured, packed again and unpacked again.
void FuzzUnpack(std::string_view data);
// A topic block inflated as the topic store does.
void FuzzTopicInflate(std::string_view data);
// An "image" object payload: decoded, sized, painted, encoded again.
void FuzzImagePayload(std::string_view data);
// PNG file bytes through the decoders and as a "PNG" object.
void FuzzPng(std::string_view data);
// BMP file bytes through the decoders and as a "PNG" object.
void FuzzBmp(std::string_view data);
// A "Drawing" object payload: decoded and replayed into a small image and into a recording.
void FuzzDrawing(std::string_view data);
// A query (the input up to its first line break) and a QTF document (the rest; without a line
// break, the whole input is both): indexed, searched, ranked, cut into sections and snippets,
// and painted with the matches as found text. The matcher's promises are checked.
void FuzzSearch(std::string_view data);
