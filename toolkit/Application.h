// Start-up and shutdown of the toolkit, the desktop's standard font and colours, the layout
// zoom, the desktop opener for links and the user log.
//
// A program runs its body inside RunApplication:
//
//     int main(int argc, char** argv) {
//         return RunApplication(argc, argv, [] { MainWindow().Execute(); });
//     }
//
// It starts Qt (with the platform the environment names: nothing picks "offscreen" for you; Qt
// is given the program's name only, so its command-line options such as -style or -platform do
// not apply), stores the arguments and the environment, and acts on the toolkit's own option
// "--export-tr" (prints the interface texts and ends with 0 before the body runs). It sets the
// standard font (SetStdFont) and the system colours (SetSystemColors) from the desktop, and the
// layout zoom from the standard font, again whenever the desktop's theme changes. After the
// body it closes every window still open, ends the user log and shuts Qt down.
#pragma once

#include "draw/Draw.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QApplication;

// Runs `body` as described above; answers the exit code (SetExitCode, 0 by default).
int RunApplication(int argc, char** argv, const std::function<void()>& body);

// The toolkit without the program around it, for tests: starts Qt on first call (as
// RunApplication does, without handling "--export-tr") and keeps it for the process.
QApplication& EnsureApplication();

// The program's arguments after the executable name, and its environment ("NAME=value").
const std::vector<std::string>& CommandLine();
const std::vector<std::string>& Environment();
// The executable's full path, and its name without folder and extension.
std::string GetExeFilePath();
std::string GetExeTitle();
void SetExitCode(int code);
int GetExitCode();

// --- Desktop -------------------------------------------------------------------------------------
// Reads the standard font, the system colours and the zoom base from the desktop again (done at
// start-up and on theme changes).
void SyncDesktopSettings();
// The screen's work area (the primary screen without panels), on the screen.
Rect GetWorkArea();
// The work area of the screen that holds the screen point `p`; none when no screen holds it.
std::optional<Rect> GetWorkAreaAt(Point p);

// --- Layout zoom ---------------------------------------------------------------------------------
// Zx(n) = n * max(tw, 99) / 99 and Zy(n) = n * max(th, 13) / 13, where tw x th is the size in
// pixels of "OK Cancel Exit Retry" in the standard GUI font (integer arithmetic).
int Zx(int n);
int Zy(int n);
Size GetZoomTextSize();
// Sets tw x th directly (tests; SyncDesktopSettings measures it).
void SetZoomTextSize(Size size);

// --- Links ---------------------------------------------------------------------------------------
// Hands the link, exactly as written, to the desktop's opener (QDesktopServices::openUrl); no
// shell or command line is involved. Answers whether the desktop accepted it (false: no
// program is set to open such links, or none could be started). With a hook set, the hook
// receives the link instead and answers.
bool LaunchWebBrowser(const std::string& link);
// Replaces the desktop opener (tests record links with it); an empty function restores it.
void SetLaunchHook(std::function<void(const std::string&)> hook);
// The same with a hook that answers for the desktop whether it could open the link (tests of a
// desktop without a program for a link's scheme).
void SetLaunchResultHook(std::function<bool(const std::string&)> hook);

// --- Messages ------------------------------------------------------------------------------------
// Tells the user that something failed: a modal message box over the active window with a
// warning sign, the text and an OK button. Without a widget application the text goes to
// standard error. With a hook set, the hook receives the text instead and nothing is shown.
void ErrorBox(const std::string& text);
// Replaces the message box (tests record the texts with it); an empty function restores it.
void SetErrorBoxHook(std::function<void(const std::string&)> hook);
// The system's text for an errno value (strerror), as UTF-8.
std::string SystemErrorText(int error);

// --- User log ------------------------------------------------------------------------------------
// The user log is off unless turned on; while off, UsrLog writes nothing. Ending it creates the
// file beside the executable, named like the executable with its extension replaced by
// ".YYYY-MM-DD-hh-mm-ss.usrlog" (local time), writes the header line
// "* <exe path> DD.MM.YYYY hh:mm:ss, user: <name>" and the lines logged, and deletes it again.
// A folder we may not write to makes this a silent no-op; a failed deletion prints
// "Unable to delete UsrLog, <system error text>" on stderr.
void UsrLogOn(bool on);
void UsrLog(const std::string& line);
void EndUserLog();
// The parts of EndUserLog, for tests: the file's name for an executable path and a local time,
// its creation (answers the path, empty on failure) and its deletion (false on failure, after
// printing the message).
std::string UserLogPath(const std::string& exe_path, const struct tm& local_time);
std::string CreateUserLog(const std::string& exe_path);
bool DeleteUserLog(const std::string& path);
