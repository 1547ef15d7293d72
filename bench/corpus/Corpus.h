// The benchmark corpus: English-like paragraphs made from a fixed seed, as plain text, as
// styled QTF and as the same styled text in Markdown; and a mixed-script corpus of those
// paragraphs' sentences around the real sentences of every script (ScriptSentences.h).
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

// The same paragraphs as StyledCorpus(bytes, seed), with the same text, in Markdown (CommonMark
// with GitHub's tables): headings "## ", bold "**", links "[text](target)", bullet lists "- "
// and tables whose first row is the header row. Reads as the same words in the same order.
std::string StyledMarkdown(size_t bytes, uint32_t seed = kDefaultSeed);

// A stretch of a mixed-script paragraph in one language (BCP 47 tag, lower case).
struct MixedSpan {
    std::string language;
    std::string text; // UTF-8
};
using MixedParagraph = std::vector<MixedSpan>;

// Paragraphs of an English sentence, a sentence of one script and another English sentence,
// going through the scripts of kScriptSentences in turn, until their plain text (one more byte
// per paragraph for its line end) reaches `bytes`.
std::vector<MixedParagraph> MixedParagraphs(size_t bytes, uint32_t seed = kDefaultSeed);
// The paragraph's text: its spans joined by single spaces.
std::string MixedPlainText(const MixedParagraph& paragraph);
// The mixed paragraphs as QTF: one paragraph each in Liberation Sans ("A") of height 100, each
// span in its own language.
std::string MixedCorpus(size_t bytes, uint32_t seed = kDefaultSeed);

// The text with every byte the QTF reader would not take as plain text escaped by a backquote.
std::string QtfEscape(const std::string& text);

// The text with every ASCII punctuation byte that Markdown could take as markup escaped by a
// backslash (commas, full stops, question marks and semicolons stay as they are).
std::string MarkdownEscape(const std::string& text);

// "64K", "10M", "1048576": a size in bytes (K and M are powers of 1024); -1 when malformed.
long long ParseSize(const std::string& text);

} // namespace corpus
