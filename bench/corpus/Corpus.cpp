// Paragraphs are drawn word by word from a short list of frequent English words, skewed so
// that the first words of the list come up most often, in sentences of 6 to 18 words. The
// styled corpus reuses each paragraph: most become body paragraphs with bold and link spans,
// some become a bullet list (one item per sentence) or a table (one cell per sentence).
// Decisions about styling come from a second generator, so the plain paragraphs of a seed are
// the same whatever the styled corpus does with them.
#include "bench/corpus/Corpus.h"

#include "bench/corpus/ScriptSentences.h"

#include <cctype>
#include <random>

namespace corpus {
namespace {

const char* const kWords[] = {
    "the",
    "of",
    "and",
    "to",
    "a",
    "in",
    "is",
    "that",
    "for",
    "it",
    "as",
    "was",
    "with",
    "be",
    "by",
    "on",
    "not",
    "he",
    "this",
    "are",
    "or",
    "his",
    "from",
    "at",
    "which",
    "but",
    "have",
    "an",
    "had",
    "they",
    "you",
    "were",
    "their",
    "one",
    "all",
    "we",
    "can",
    "her",
    "has",
    "there",
    "been",
    "if",
    "more",
    "when",
    "will",
    "would",
    "who",
    "so",
    "no",
    "page",
    "text",
    "window",
    "line",
    "topic",
    "link",
    "reader",
    "document",
    "printer",
    "paper",
    "history",
    "scroll",
    "select",
    "copy",
    "picture",
    "heading",
    "section",
    "paragraph",
    "table",
    "column",
    "button",
    "keyboard",
    "mouse",
    "screen",
    "letter",
    "number",
    "program",
    "viewer",
    "size",
    "width",
    "height",
    "margin",
    "font",
    "style",
    "bold",
    "open",
    "close",
    "follow",
    "return",
    "show",
    "press",
    "read",
    "write",
    "change",
    "begin",
    "end",
    "move",
    "place",
    "keep",
    "through",
    "between",
    "after",
    "before",
    "under",
    "again",
    "always",
    "never",
    "often",
    "perhaps",
    "quickly",
    "slowly",
    "together",
    "against",
    "small",
    "large",
    "long",
    "short",
    "early",
    "late",
    "simple",
    "different",
    "important",
    "certain",
    "possible",
    "available",
    "careful",
    "usual",
    "information",
    "understanding",
    "description",
    "arrangement",
    "consideration",
    "responsibility",
    "independently",
    "characteristic",
    "interpretation",
};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Rare words outside ASCII, so the text exercises the multi-byte paths.
const char* const kAccented[] = {"café", "naïve", "façade", "déjà", "résumé", "über", "señor"};
constexpr int kAccentedCount = int(sizeof(kAccented) / sizeof(kAccented[0]));

// A value in [0, n) from the generator; the modulo bias is irrelevant here and keeps the
// mapping the same on every standard library.
int Pick(std::mt19937& rng, int n) {
    return int(rng() % uint32_t(n));
}

class ParagraphSource {
public:
    explicit ParagraphSource(uint32_t seed) : rng_(seed) {}

    // One paragraph as its sentences (each ends with its punctuation, no trailing blank).
    std::vector<std::string> NextSentences() {
        const int words = kMinWords + Pick(rng_, kMaxWords - kMinWords + 1);
        std::vector<std::string> sentences;
        for (int left = words; left > 0;) {
            int n = 6 + Pick(rng_, 13);
            if (left - n < 6) n = left; // no stub sentence at the end
            std::string s;
            for (int i = 0; i < n; i++) {
                std::string w = Word();
                if (i == 0) w[0] = char(std::toupper(uint8_t(w[0])));
                if (i) s += ' ';
                s += w;
                if (i + 1 < n && i > 1 && Pick(rng_, 12) == 0) s += ',';
            }
            s += Pick(rng_, 15) == 0 ? '?' : '.';
            sentences.push_back(std::move(s));
            left -= n;
        }
        return sentences;
    }

private:
    std::string Word() {
        if (Pick(rng_, 300) == 0) return kAccented[Pick(rng_, kAccentedCount)];
        // The smaller of two picks: frequent words first, as in real text.
        const int a = Pick(rng_, kWordCount), b = Pick(rng_, kWordCount);
        return kWords[a < b ? a : b];
    }

    std::mt19937 rng_;
};

std::string Join(const std::vector<std::string>& sentences) {
    std::string out;
    for (const std::string& s : sentences) {
        if (!out.empty()) out += ' ';
        out += s;
    }
    return out;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Bold and link spans over the words of a body paragraph, as QTF and as Markdown.
void StyledBody(const std::string& text, std::mt19937& rng, int& link_number, std::string& qtf,
                std::string& markdown) {
    const std::vector<std::string> words = SplitWords(text);
    for (size_t i = 0; i < words.size();) {
        if (i) {
            qtf += ' ';
            markdown += ' ';
        }
        const int r = Pick(rng, 60);
        size_t span = 1;
        std::string target;
        if (r < 3) { // bold, 1 to 3 words
            span = std::min(words.size() - i, size_t(1 + Pick(rng, 3)));
            qtf += "[* ";
            markdown += "**";
        } else if (r < 5) { // link, 2 to 4 words
            span = std::min(words.size() - i, size_t(2 + Pick(rng, 3)));
            target = "topic://vellumora/app/help$en-us#s" + std::to_string(link_number++ % 97);
            qtf += "[^" + target + "^ ";
            markdown += '[';
        }
        for (size_t k = 0; k < span; k++) {
            if (k) {
                qtf += ' ';
                markdown += ' ';
            }
            qtf += QtfEscape(words[i + k]);
            markdown += MarkdownEscape(words[i + k]);
        }
        if (r < 5) qtf += ']';
        if (r < 3)
            markdown += "**";
        else if (r < 5)
            markdown += "](" + target + ")";
        i += span;
    }
}

const char kStyleTable[] =
    "[ $$0,0#00000000000000000000000000000000:Default]\n"
    "[*+134;b160;a60;K $$1,2#5B1E6E0A9D4C4F3E8A2B7C6D5E4F3A21:heading]\n"
    "[+100;a80; $$2,2#7C2F8E1B0A5D4E3F9B8C7D6E5F4A3B22:body]\n"
    "[+100;l180;i150;O0;a40; $$3,3#9D3A0F2C1B6E5F4A0C9D8E7F6A5B4C23:bullet]\n"
    "[{_}%EN-US \n";

} // namespace

std::vector<std::string> Paragraphs(size_t bytes, uint32_t seed) {
    ParagraphSource source(seed);
    std::vector<std::string> out;
    size_t total = 0;
    do {
        out.push_back(Join(source.NextSentences()));
        total += out.back().size() + 1;
    } while (total < bytes);
    return out;
}

std::string PlainCorpus(size_t bytes, uint32_t seed) {
    std::string out;
    for (const std::string& p : Paragraphs(bytes, seed)) {
        out += p;
        out += '\n';
    }
    return out;
}

namespace {

// Both forms of the styled corpus, paragraph by paragraph, until the QTF reaches `bytes`.
void StyledCorpora(size_t bytes, uint32_t seed, std::string& qtf, std::string& markdown) {
    ParagraphSource source(seed);
    std::mt19937 styling(seed ^ 0x5EEDu);
    qtf = kStyleTable;
    markdown.clear();
    int link_number = 0;
    for (int i = 0; qtf.size() < bytes || i == 0; i++) {
        const std::vector<std::string> sentences = source.NextSentences();
        if (i % 8 == 0) {
            // A heading made of the first words of the section's first sentence.
            std::vector<std::string> words = SplitWords(sentences[0]);
            words.resize(std::min<size_t>(words.size(), size_t(2 + Pick(styling, 4))));
            std::string heading = Join(words);
            if (heading.back() == ',' || heading.back() == '.') heading.pop_back();
            qtf += "[s1; " + QtfEscape(heading) + "&]\n";
            markdown += "## " + MarkdownEscape(heading) + "\n\n";
        }
        if (i % 10 == 5) {
            for (const std::string& s : sentences) {
                qtf += "[s3; " + QtfEscape(s) + "&]\n";
                markdown += "- " + MarkdownEscape(s) + "\n";
            }
            markdown += '\n';
        } else if (i % 40 == 20) {
            // Three columns; the first row is the Markdown table's header row.
            qtf += "{{2:3:3 ";
            const size_t cells = (sentences.size() + 2) / 3 * 3;
            for (size_t k = 0; k < cells; k++) {
                const std::string cell = k < sentences.size() ? sentences[k] : "";
                if (k < sentences.size()) {
                    if (k) qtf += "||";
                    qtf += QtfEscape(cell);
                }
                markdown += "| " + MarkdownEscape(cell) + ' ';
                if (k % 3 == 2) markdown += k == 2 ? "|\n| --- | --- | --- |\n" : "|\n";
            }
            qtf += "}}&\n";
            markdown += '\n';
        } else {
            qtf += "[s2; ";
            StyledBody(Join(sentences), styling, link_number, qtf, markdown);
            qtf += "&]\n";
            markdown += "\n\n";
        }
    }
    qtf += "]";
}

} // namespace

std::string StyledCorpus(size_t bytes, uint32_t seed) {
    std::string qtf, markdown;
    StyledCorpora(bytes, seed, qtf, markdown);
    return qtf;
}

std::string StyledMarkdown(size_t bytes, uint32_t seed) {
    std::string qtf, markdown;
    StyledCorpora(bytes, seed, qtf, markdown);
    return markdown;
}

std::vector<MixedParagraph> MixedParagraphs(size_t bytes, uint32_t seed) {
    ParagraphSource source(seed);
    constexpr size_t kScripts = sizeof(kScriptSentences) / sizeof(kScriptSentences[0]);
    std::vector<MixedParagraph> out;
    size_t total = 0;
    for (size_t k = 0; total < bytes || out.empty(); k++) {
        const std::vector<std::string> sentences = source.NextSentences();
        const ScriptSentence& s = kScriptSentences[k % kScripts];
        MixedParagraph p;
        p.push_back({"en-us", sentences[0]});
        p.push_back({s.language, s.text});
        p.push_back({"en-us", sentences.size() > 1 ? sentences[1] : sentences[0]});
        total += MixedPlainText(p).size() + 1;
        out.push_back(std::move(p));
    }
    return out;
}

std::string MixedPlainText(const MixedParagraph& paragraph) {
    std::string out;
    for (const MixedSpan& span : paragraph) {
        if (!out.empty()) out += ' ';
        out += span.text;
    }
    return out;
}

std::string MixedCorpus(size_t bytes, uint32_t seed) {
    std::string out;
    for (const MixedParagraph& p : MixedParagraphs(bytes, seed)) {
        out += "[A+100;%EN-US ";
        for (size_t i = 0; i < p.size(); i++) {
            if (i) out += ' ';
            std::string language = p[i].language;
            for (char& c : language) c = char(std::toupper(uint8_t(c)));
            out += "[%" + language + ' ' + QtfEscape(p[i].text) + ']';
        }
        out += "&]\n";
    }
    return out;
}

std::string QtfEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        const uint8_t b = uint8_t(c);
        const bool plain = b >= 128 || std::isalnum(b) || b == ' ' || b == '.' || b == ',' ||
                           b == ';' || b == '!' || b == '?' || b == '%' || b == '(' || b == ')' ||
                           b == '/' || b == '<' || b == '>' || b == '#';
        if (!plain) out += '`';
        out += c;
    }
    return out;
}

std::string MarkdownEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        const uint8_t b = uint8_t(c);
        if (b < 128 && std::ispunct(b) && b != ',' && b != '.' && b != '?' && b != ';') out += '\\';
        out += c;
    }
    return out;
}

long long ParseSize(const std::string& text) {
    if (text.empty()) return -1;
    long long value = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(uint8_t(text[i])); i++) {
        value = value * 10 + (text[i] - '0');
        if (value > (1LL << 40)) return -1;
    }
    if (i == 0) return -1;
    if (i + 1 == text.size()) {
        if (text[i] == 'K' || text[i] == 'k') return value << 10;
        if (text[i] == 'M' || text[i] == 'm') return value << 20;
        return -1;
    }
    return i == text.size() ? value : -1;
}

} // namespace corpus
