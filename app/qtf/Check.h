// qtf check: every problem found in QTF files, one line each as
// "FILE:LINE:COLUMN: error|warning: MESSAGE" (lines from 1, columns in characters from 1), in
// the order of the files and, within one, of the text.
//
// What the reader tells (QtfDiagnostics): the error that stops reading, codes it ignores, styles
// it does not know, sizes and colours out of range, blocks and tables never closed, objects nothing
// can show. Then what only the files together tell: labels on more than one paragraph of a file,
// links to labels or topics that neither the files nor the compiled-in topics hold (a FILE is
// the topic "topic://NAME", NAME its file name without folder and extension, as qtf view and qtf
// html take it), and links with no scheme that name no topic either.
#pragma once

#include "app/qtf/Markdown.h"

#include <string>
#include <vector>

struct CheckFile {
    std::string name; // as the lines name it
    std::string text;
};

struct CheckResult {
    std::vector<std::string> lines;
    int errors = 0, warnings = 0;
};

CheckResult CheckFiles(const std::vector<CheckFile>& files);

// The command: the FILEs, or without any the compiled-in topics (named by their links). The
// lines go to standard output; exit 0 when clean, 1 with errors (or a file that cannot be read),
// 2 with warnings alone under `strict`, else 0.
int CheckCommand(const std::vector<std::string>& files, bool strict, const InputReader& read);
