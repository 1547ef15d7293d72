// Build-time tool: the manual page of the QTF markup, qtf(5). Copies a template and puts the
// reference of the codes, printed from the reader's own table of them (QtfCodes.h), in place of
// its line "@CODES@" (the table and cell codes in place of "@TABLE_CODES@"), so that the page
// lists exactly the codes the reader takes.
// usage: qtf_manual TEMPLATE OUT
#include "richtext/qtf/QtfCodes.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Text for roff: the characters roff would take as its own escaped, a control character or a
// byte that is not ASCII named instead of written.
std::string Roff(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\e";
            break;
        case '-':
            out += "\\-";
            break;
        case '`':
            out += "\\(ga";
            break;
        case '\'':
            out += "\\(aq";
            break;
        case '^':
            out += "\\(ha";
            break;
        case '~':
            out += "\\(ti";
            break;
        case '.':
            out += "\\&.";
            break;
        default:
            if (c < 32 || c >= 127) {
                char name[32];
                std::snprintf(name, sizeof name, "\\fI<byte %u>\\fP", unsigned(c));
                out += name;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

template <class Pick> void Section(std::ostream& out, const char* title, Pick&& pick) {
    out << ".SS " << title << "\n";
    for (const QtfCode& c : QtfCodes()) {
        if (!pick(c.kind)) continue;
        out << ".TP\n\\fB" << Roff(c.code) << "\\fP";
        if (*c.arguments) out << " \\fI" << Roff(c.arguments) << "\\fP";
        out << "\n" << Roff(c.description) << "\n";
        if (*c.sets)
            out << ".br\nSets \\fB" << Roff(c.sets) << "\\fP (" << Roff(QtfPackedCode(c)) << ").\n";
        if (*c.example) out << ".br\nExample: \\fB" << Roff(c.example) << "\\fP\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qtf_manual TEMPLATE OUT\n");
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "qtf_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        using K = QtfCodeKind;
        if (line == "@TABLE_CODES@") {
            Section(page, "Table and cell format codes", [](K k) { return k == K::Table; });
            continue;
        }
        if (line != "@CODES@") {
            page << line << "\n";
            continue;
        }
        Section(page, "Character format codes",
                [](K k) { return k == K::RunFormat || k == K::Reader; });
        page << ".PP\nThese codes change the format of the characters that follow them.\n";
        Section(page, "Paragraph format codes", [](K k) { return k == K::ParaFormat; });
        page << ".PP\nThese codes change the format of the paragraph they are read in (see "
                "\\fBParagraphs\\fP above).\n";
        Section(page, "Sequences outside blocks", [](K k) { return k == K::Sequence; });
        placed = true;
    }
    if (!placed) {
        std::fprintf(stderr, "qtf_manual: %s has no line @CODES@\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "qtf_manual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
