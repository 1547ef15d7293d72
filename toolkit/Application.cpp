#include "toolkit/Application.h"

#include "toolkit/Timer.h"
#include "toolkit/Translate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace {

struct AppState {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exit_code = 0;
    Size zoom_text{99, 13};
    std::function<bool(const std::string&)> launch_hook;
    std::function<void(const std::string&)> error_box_hook;
    bool usrlog_on = false;
    std::vector<std::string> usrlog_lines;
};

// Built on the first call, so it exists even for a caller that runs during static initialisation.
AppState& State() {
    static AppState state;
    return state;
}

// Follows the desktop's theme: palette and font changes reach the application object.
class ThemeWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == qApp && (e->type() == QEvent::ApplicationPaletteChange ||
                                e->type() == QEvent::ApplicationFontChange)) {
            SyncDesktopSettings();
            for (QWidget* w : QApplication::topLevelWidgets()) w->update();
        }
        // False passes the event on, so Qt still handles the change itself.
        return false;
    }
};

// Answers the existing application if there is one, ignoring the arguments given here; otherwise
// creates it. A second QApplication in the process is not allowed, so every start goes through
// this check.
QApplication& StartQt(int argc, char** argv) {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        QApplication* app = qobject_cast<QApplication*>(existing);
        if (!app)
            qFatal("toolkit: a Qt application without widgets was started before the toolkit");
        return *app;
    }
    // QApplication keeps references to argc and argv for its whole life, so both must outlive this
    // call.
    static int qt_argc = 0;
    static std::vector<char*> qt_argv;
    qt_argc = argc;
    qt_argv.assign(argv, argv + argc);
    // The closing null goes in before data() is taken, since growing the vector may move its
    // storage.
    qt_argv.push_back(nullptr);
    QApplication* app = new QApplication(qt_argc, qt_argv.data());
    auto* watcher = new ThemeWatcher;
    watcher->setParent(app); // deleted with the application
    app->installEventFilter(watcher);
    SyncDesktopSettings();
    return *app;
}

void StoreArguments(int argc, char** argv) {
    AppState& s = State();
    s.args.clear();
    // Starts at 1 to leave out the program's name; a null entry becomes an empty string.
    for (int i = 1; i < argc; ++i) s.args.push_back(argv[i] ? argv[i] : "");
    s.env.clear();
    for (char** e = environ; e && *e; ++e) s.env.push_back(*e);
}

std::string UserName() {
    // The account of the effective user comes first; USER counts only when the password database
    // has no entry.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

} // namespace

int RunApplication(int argc, char** argv, const std::function<void()>& body) {
    StoreArguments(argc, argv);
    // Handled before Qt starts, so the export needs no display and body never runs. The option may
    // stand anywhere among the arguments but must match exactly.
    for (const std::string& arg : State().args)
        if (arg == "--export-tr") {
            ExportTranslations(stdout);
            std::fflush(stdout);
            return 0;
        }
    // Qt sees the program's name only: the arguments mean nothing to the program, and Qt's own
    // options (-reverse, -style, -platform ...) would change it. Its environment variables
    // still apply.
    static char fallback_name[] = "vellumora";
    char* name = argc > 0 && argv[0] ? argv[0] : fallback_name;
    QApplication& app = StartQt(1, &name);
    body();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    // A window may refuse to close, so whatever is still showing is hidden here.
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    UsrLog("---------- About to delete this log...");
    EndUserLog();
    KillAllTimeCallbacks();
    // No event loop is left to carry out deleteLater() calls, so they are carried out here while
    // the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete &app;
    return State().exit_code;
}

QApplication& EnsureApplication() {
    static char name[] = "vellumora";
    static char* argv[] = {name, nullptr};
    return StartQt(1, argv);
}

const std::vector<std::string>& CommandLine() {
    return State().args;
}
const std::vector<std::string>& Environment() {
    return State().env;
}

std::string GetExeFilePath() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; a path
    // beyond 4095 bytes is cut.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, size_t(n));
}

std::string GetExeTitle() {
    std::string path = GetExeFilePath();
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Only the last extension goes: "a.b.c" gives "a.b". A leading dot is no extension, so ".tool"
    // stays whole.
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void SetExitCode(int code) {
    State().exit_code = code;
}
int GetExitCode() {
    return State().exit_code;
}

// --- Desktop -------------------------------------------------------------------------------------

void SyncDesktopSettings() {
    QFont font = QApplication::font();
    // QFontInfo gives the pixel size in real use; QFont::pixelSize() is -1 for a font set in
    // points.
    QFontInfo info(font);
    SetStdFont(info.family().toStdString(), info.pixelSize());
    QPalette palette = QApplication::palette();
    auto color = [&](QPalette::ColorRole role) {
        QColor c = palette.color(QPalette::Active, role);
        return Color(c.red(), c.green(), c.blue());
    };
    SetSystemColors(color(QPalette::Text), color(QPalette::Base), color(QPalette::Window));
    QFontMetrics metrics(font);
    SetZoomTextSize(
        {metrics.horizontalAdvance(QStringLiteral("OK Cancel Exit Retry")), metrics.height()});
}

Rect GetWorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Rect::FromSize(0, 0, 1024, 768);
    QRect r = screen->availableGeometry();
    return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

std::optional<Rect> GetWorkAreaAt(Point p) {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(p.x, p.y));
    if (!screen) return std::nullopt;
    const QRect r = screen->availableGeometry();
    return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

std::string SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error)).toStdString();
}

// --- Layout zoom ---------------------------------------------------------------------------------

int Zx(int n) {
    // Multiplies before dividing to keep precision: with a width of 150, 10 becomes 1500 / 99 =
    // 15. Widths below 99 count as 99, so layouts never shrink.
    return n * std::max(State().zoom_text.cx, 99) / 99;
}
int Zy(int n) {
    return n * std::max(State().zoom_text.cy, 13) / 13;
}
Size GetZoomTextSize() {
    return State().zoom_text;
}
void SetZoomTextSize(Size size) {
    State().zoom_text = size;
}

// --- Links ---------------------------------------------------------------------------------------

bool LaunchWebBrowser(const std::string& link) {
    if (State().launch_hook) return State().launch_hook(link);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::TolerantMode));
}

void SetLaunchHook(std::function<void(const std::string&)> hook) {
    if (!hook) {
        State().launch_hook = nullptr;
        return;
    }
    State().launch_hook = [hook = std::move(hook)](const std::string& link) {
        hook(link);
        return true;
    };
}

void SetLaunchResultHook(std::function<bool(const std::string&)> hook) {
    State().launch_hook = std::move(hook);
}

// --- Messages ------------------------------------------------------------------------------------

void ErrorBox(const std::string& text) {
    if (State().error_box_hook) {
        State().error_box_hook(text);
        return;
    }
    // A message box needs a widget application; before it starts or after it is deleted, the text
    // goes to stderr.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void SetErrorBoxHook(std::function<void(const std::string&)> hook) {
    State().error_box_hook = std::move(hook);
}

// --- User log ------------------------------------------------------------------------------------

void UsrLogOn(bool on) {
    State().usrlog_on = on;
}

void UsrLog(const std::string& line) {
    if (State().usrlog_on) State().usrlog_lines.push_back(line);
}

std::string UserLogPath(const std::string& exe_path, const struct tm& t) {
    size_t slash = exe_path.find_last_of('/');
    size_t dot = exe_path.find_last_of('.');
    // A dot counts only after the last slash: "/opt/app.d/tool" stays whole, while "/opt/tool.bin"
    // becomes "/opt/tool".
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? exe_path.substr(0, dot)
                           : exe_path;
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, ".%d-%02d-%02d-%02d-%02d-%02d.usrlog", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return base + stamp;
}

// Writes a header and the gathered lines, and answers the path, or an empty string if the file
// cannot be opened. The lines stay in memory; EndUserLog clears them.
std::string CreateUserLog(const std::string& exe_path) {
    std::time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    std::string path = UserLogPath(exe_path, t);
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fprintf(f, "* %s %02d.%02d.%04d %02d:%02d:%02d, user: %s\n", exe_path.c_str(), t.tm_mday,
                 t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, UserName().c_str());
    for (const std::string& line : State().usrlog_lines) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return path;
}

bool DeleteUserLog(const std::string& path) {
    if (std::remove(path.c_str()) == 0) return true;
    std::fprintf(stderr, "Unable to delete UsrLog, %s\n", std::strerror(errno));
    return false;
}

void EndUserLog() {
    std::string exe = GetExeFilePath();
    if (exe.empty()) return;
    std::string path = CreateUserLog(exe);
    if (!path.empty()) DeleteUserLog(path);
    State().usrlog_lines.clear();
}
