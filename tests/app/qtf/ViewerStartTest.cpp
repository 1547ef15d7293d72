// The viewer started as a process where it cannot open a window.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ViewerRun {
    int code = -1;
    std::string out, err;
};

// The viewer with `set` added to an environment that has no display and no Qt platform.
ViewerRun Viewer(const QStringList& args, const QStringList& set = {}) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "viewer_start_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    // A data folder of its own: no run may reach the user's bookmarks.
    static QTemporaryDir data_home;
    env.insert("XDG_DATA_HOME", data_home.path());
    for (const QString& pair : set) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(VELLUMORA_BINARY, args);
    ViewerRun r;
    if (!p.waitForStarted(30000)) return r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

// No DISPLAY, no WAYLAND_DISPLAY (or only empty ones) and no QT_QPA_PLATFORM: one line that says
// what to do, and exit 1, where Qt would abort with its plugin message.
TEST(ViewerStart, WithoutADisplayItSaysSoAndExitsWithOne) {
    const std::string message =
        "vellumora: no display (set DISPLAY, or use the qtf command for a headless run)\n";
    for (const QStringList& set : {QStringList{}, QStringList{"DISPLAY=", "WAYLAND_DISPLAY="}}) {
        ViewerRun r = Viewer({}, set);
        EXPECT_EQ(r.code, 1) << set.join(' ').toStdString();
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
    }
    // Arguments change nothing; the toolkit's own --export-tr needs no window.
    ViewerRun args = Viewer({"--no-such-option"});
    EXPECT_EQ(args.code, 1);
    EXPECT_EQ(args.err, message);
    ViewerRun table = Viewer({"--export-tr"});
    EXPECT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("Quit running this program"), std::string::npos) << table.out;
}
