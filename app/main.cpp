// The entry point: the toolkit starts (and answers its own "--export-tr"), the main window is
// built (showing the splash first), opens maximised on the front page and runs until the user
// quits; the toolkit then closes what is left, ends its user log and shuts down. The program
// reads no arguments and always exits with 0.
#include "app/Vellumora.h"

int main(int argc, char** argv) {
    return RunApplication(argc, argv, [] {
        vellumora window;
        window.Maximize();
        window.OpenLink(vellumora::kMainTopic);
        window.Execute();
    });
}
