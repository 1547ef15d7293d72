// Pathological inputs: texts and files built to find the costs a reader did not expect.
//
// Each input is made of one unit repeated `count` times (thousands of unclosed blocks, a table
// ten thousand columns wide, a paragraph of a megabyte, a picture header claiming four billion
// pixels), then run through the reader and whatever consumes its result, the way the viewer
// would. The suite in tests/fuzz runs each at its base count under a memory ceiling; the
// `pathological_scaling` command (bench/) times each at count and twice count, and reports the
// ratio, which stays near 2 when the cost grows linearly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PathologicalInput {
    const char* name;
    const char* description;
    int base_count;                      // the count the test suite uses
    std::string (*make)(int count);      // the input of that many units
    void (*run)(std::string_view input); // read and use it as the viewer would
};

// Every pathological input, in a fixed order.
const std::vector<PathologicalInput>& GetPathologicalInputs();

// Whether the input is QTF text (the others are pictures and topic blocks).
bool IsQtfInput(const PathologicalInput& input);

// QTF text read into a document, then used as the view uses it: its plain text, its height at
// the view's width (800 pixels at 160/1000), and its first and last screens painted.
void RunQtfInView(std::string_view qtf);
