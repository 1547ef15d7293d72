// Runs the qtf program as a process for the tests of its authoring commands: its exit code and
// what it wrote on its standard streams, and small file helpers.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qtf_run {

struct Result {
    int code = -1; // -1: did not start, crashed or hung
    std::string out, err;
};

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "qtf_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

inline Result RunTool(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = {}, int timeout_ms = 120000) {
    EnsureApplication();
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess p;
    p.start(QString::fromStdString(program), list);
    if (!p.waitForStarted(30000)) return {};
    p.write(input.data(), qint64(input.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    r.out.assign(out.constData(), size_t(out.size()));
    r.err.assign(err.constData(), size_t(err.size()));
    // The sanitizer build's leak checker lists the suppressions it used at the end: not the
    // program's words.
    const size_t lsan = r.err.find("-----------------------------------------------------\n"
                                   "Suppressions used:");
    if (lsan != std::string::npos) r.err.erase(lsan);
    return r;
}

#ifdef QTF_BINARY
inline Result Qtf(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunTool(QTF_BINARY, args, input);
}
#endif

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

} // namespace qtf_run
