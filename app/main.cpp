// The entry point: the toolkit starts (and answers its own "--export-tr"), the main window is
// built (showing the splash first), opens maximised on the front page and runs until the user
// quits; the toolkit then closes what is left, ends its user log and shuts down. The program
// reads no arguments and exits with 0, or with 1 when there is no display to open a window on.
#include "app/Vellumora.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without a display Qt's platform plugin aborts the program with a message of its own; a
// platform given by the user (QT_QPA_PLATFORM=offscreen, as the tests run) is Qt's to judge.
bool CanShowWindows(int argc, char** argv) {
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--export-tr") == 0) return true; // needs no window
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!CanShowWindows(argc, argv)) {
        std::fputs(
            "vellumora: no display (set DISPLAY, or use the qtf command for a headless run)\n",
            stderr);
        return 1;
    }
    return RunApplication(argc, argv, [] {
        vellumora window;
        window.Maximize();
        window.OpenLink(vellumora::kMainTopic);
        window.Execute();
    });
}
