// The benchmark corpus: English-like paragraphs made from a fixed seed, as plain text and as
// styled QTF.
//
// Both forms come from the same stream of paragraphs, so the styled corpus of a seed holds the
// plain corpus's words (plus headings, bullets and table cells of its own). The output depends
// only on the seed and the size: the generator uses its own integer mapping of mt19937's
// output, never the standard distributions, whose results differ between libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

constexpr uint32_t kDefaultSeed = 20261215;
constexpr int kMinWords = 60;  // words in a paragraph, at least
constexpr int kMaxWords = 200; // and at most

// Paragraphs of kMinWords to kMaxWords words in sentences, mostly ASCII with a few accented
// words (UTF-8), until their bytes (one more per paragraph for its line end) reach `bytes`.
std::vector<std::string> Paragraphs(size_t bytes, uint32_t seed = kDefaultSeed);

// The paragraphs, one per line, each ended by "\n"; at least `bytes` long (one paragraph when
// `bytes` is 0).
std::string PlainCorpus(size_t bytes, uint32_t seed = kDefaultSeed);

// A QTF text of at least `bytes` bytes: a style table (title, heading, body, bullet), then body
// paragraphs with bold words and topic links, a heading every few paragraphs, short bullet
// lists, and now and then a three-column table of short cells.
std::string StyledCorpus(size_t bytes, uint32_t seed = kDefaultSeed);

// The text with every byte the QTF reader would not take as plain text escaped by a backquote.
std::string QtfEscape(const std::string& text);

// "64K", "10M", "1048576": a size in bytes (K and M are powers of 1024); -1 when malformed.
long long ParseSize(const std::string& text);

} // namespace corpus
