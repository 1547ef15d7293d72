// Printing end to end through a real print queue. The test starts a cupsd of its own (private
// configuration, spool and state under the build folder, a unix socket there and a free localhost
// port), adds a cups-pdf queue as the default printer, lets the browser print the help topic,
// accepts the print dialog with Enter, and reads back the PDF that cups-pdf writes.
//
// cups-pdf reads its settings from a fixed folder (/etc/cups), whatever server root cupsd has;
// it takes a file of its own for each backend URI "cups-pdf:/<name>". So cupsd (and with it
// every backend it starts) runs in a mount namespace of its own in which /etc/cups is the
// private server root: cups-pdf-<name>.conf is written there, pointing every folder into the
// build tree. Nothing is written to the system's /etc/cups.
//
// cupsd runs its backends as root, so the test needs root; without it, or without a cupsd that
// starts in its own mount namespace, the test is skipped with the reason.
#include "viewer/HelpWindow.h"
#include "viewer/PrintJob.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/qtf/Qtf.h"
#include "toolkit/Toolkit.h"
#include "topics/TopicStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kHelp = "topic://vellumora/app/help$en-us";
const Rect kPrintPage = {0, 0, 3968, 6074}; // the browser's page rectangle
const QString kQueue = "vellumora-pdf";
const char* const kCupsPdfConfigFolder = "/etc/cups"; // compiled into the cups-pdf backend

// Bounds on the waits, so a broken queue fails the test instead of hanging it.
constexpr int kCommandMs = 30000;   // one lpadmin, lpstat or pdftotext run
constexpr int kStartMs = 20000;     // cupsd answering after its start
constexpr int kPrintMs = 90000;     // the job leaving the queue as a PDF
constexpr int kDialogMs = 20000;    // the dialog closing after Enter
constexpr int kStopMs = 15000;      // cupsd ending after SIGTERM
constexpr int kSocketPathMax = 100; // sun_path holds 108 bytes

// Pages sent and pages printed are compared as pictures at this resolution, in squares of this
// many pixels, and may differ in this share of the squares.
constexpr int kCompareDpi = 50;
constexpr int kCompareBlock = 4;
constexpr double kMaxDifferingBlocks = 0.01;

QString Prefix() {
    return QString("vellumora-test-%1").arg(QCoreApplication::applicationPid());
}

bool WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

// The lines of cupsd's error log that report errors, to explain a failure.
std::string ErrorLines(const QString& log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return "(no error log)";
    std::string out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("E ")) out += line.toStdString() + "\n";
    return out.empty() ? "(no errors logged)" : out;
}

// A localhost port nobody listens on now (the kernel's pick for port 0), or 0.
int FreeLocalPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// A cupsd of our own. Everything it writes stays in `root`; the process ends with the object,
// and with the test process too (parent-death signal), so no cupsd outlives the test.
class PrivateCups {
public:
    explicit PrivateCups(const QString& root) : root_(root) {}
    ~PrivateCups() { Stop(); }

    QString Root() const { return root_; }
    QString ErrorLog() const { return root_ + "/log/error_log"; }
    QString OutFolder() const { return root_ + "/out"; }

    // Starts cupsd. An empty answer means it runs; otherwise the reason it could not start.
    std::string Start() {
        QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty()) return "cupsd is not installed";
        QDir dir(root_);
        if (dir.exists() && !dir.removeRecursively()) return "cannot clear " + root_.toStdString();
        for (const char* sub : {"etc", "log", "out", "pdf-spool", "gs-tmp"})
            if (!dir.mkpath(sub)) return "cannot create " + root_.toStdString() + "/" + sub;
        // cupsd runs its filters as lp: they must reach the spool below this folder.
        QFile::setPermissions(root_,
                              QFile::permissions(root_) | QFile::ExeOther | QFile::ReadOther);

        socket_ = root_ + "/cups.sock";
        if (socket_.toUtf8().size() > kSocketPathMax) {
            short_dir_ = QDir::tempPath() + "/" + Prefix();
            QDir(short_dir_).removeRecursively();
            QDir().mkpath(short_dir_);
            socket_ = short_dir_ + "/cups.sock";
        }
        int port = FreeLocalPort();
        if (port <= 0) return "no free localhost port";

        server_root_ = (root_ + "/etc").toLocal8Bit();
        QString files = root_ + "/etc/cups-files.conf";
        QString conf = root_ + "/etc/cupsd.conf";
        bool written = WriteFile(files, QString("ServerRoot %1/etc\n"
                                                "RequestRoot %1/spool\n"
                                                "StateDir %1/state\n"
                                                "CacheDir %1/cache\n"
                                                "ErrorLog %1/log/error_log\n"
                                                "AccessLog %1/log/access_log\n"
                                                "PageLog %1/log/page_log\n"
                                                "Printcap %1/state/printcap\n"
                                                "SystemGroup root\n")
                                            .arg(root_)) &&
                       WriteFile(conf, QString(kCupsdConf).arg(socket_).arg(port));
        if (!written) return "cannot write the configuration in " + root_.toStdString();

        cupsd_.setProgram(cupsd);
        cupsd_.setArguments({"-f", "-c", conf, "-s", files});
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVERROOT", root_ + "/etc");
        cupsd_.setProcessEnvironment(env);
        const char* server_root = server_root_.constData();
        cupsd_.setChildProcessModifier([server_root] {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // A mount namespace of its own, whose /etc/cups is the private server root.
            const char* failed = nullptr;
            if (unshare(CLONE_NEWNS) != 0)
                failed = "unshare(CLONE_NEWNS)";
            else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                failed = "making the mounts private";
            else if (mount(server_root, kCupsPdfConfigFolder, nullptr, MS_BIND, nullptr) != 0)
                failed = "binding the server root over /etc/cups";
            if (!failed) return;
            const char* reason = std::strerror(errno);
            for (const char* part : {failed, ": ", reason, "\n"})
                if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
            _exit(127);
        });
        cupsd_.start();
        if (!cupsd_.waitForStarted(kStartMs)) return "cupsd does not start: " + Output();

        QDeadlineTimer deadline(kStartMs);
        while (!deadline.hasExpired()) {
            if (cupsd_.state() == QProcess::NotRunning)
                return "cupsd ended at once: " + Output() + ErrorLines(ErrorLog());
            QString out;
            if (Run("lpstat", {"-r"}, &out) == 0 && out.contains("scheduler is running")) return {};
            QThread::msleep(100);
        }
        Stop();
        return "cupsd does not answer on " + socket_.toStdString() + "\n" + ErrorLines(ErrorLog());
    }

    // Adds the cups-pdf queue, with its output in OutFolder(), as the default printer. An empty
    // answer means it is ready.
    std::string AddPdfQueue() {
        QString models;
        if (Run("lpinfo", {"-m"}, &models) != 0) return "lpinfo -m failed: " + models.toStdString();
        QString model;
        for (const QString& line : models.split('\n')) {
            QString name = line.section(' ', 0, 0);
            if (name.contains("cups-pdf", Qt::CaseInsensitive) &&
                (model.isEmpty() || name.contains("_opt")))
                model = name;
        }
        if (model.isEmpty()) return "lpinfo -m lists no cups-pdf model";

        // cups-pdf takes the settings of "cups-pdf:/<name>" from cups-pdf-<name>.conf, in
        // what is /etc/cups to cupsd.
        QString name = Prefix();
        QString pdf_config = root_ + "/etc/cups-pdf-" + name + ".conf";
        if (!WriteFile(pdf_config, QString("Out %1/out\n"
                                           "Spool %1/pdf-spool\n"
                                           "AnonDirName %1/out\n"
                                           "GSTmp %1/gs-tmp\n"
                                           "Log %1/log\n"
                                           "LogType 7\n")
                                       .arg(root_)))
            return "cannot write " + pdf_config.toStdString();

        QString out;
        if (Run("lpadmin", {"-p", kQueue, "-v", "cups-pdf:/" + name, "-E", "-m", model}, &out) != 0)
            return "lpadmin -p failed: " + out.toStdString() + ErrorLines(ErrorLog());
        if (Run("lpadmin", {"-d", kQueue}, &out) != 0)
            return "lpadmin -d failed: " + out.toStdString();
        return {};
    }

    // Waits until no job is left in the queue; false on time-out or a stopped printer.
    bool WaitForQueue(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QString jobs, printer;
            if (Run("lpstat", {"-o", kQueue}, &jobs) == 0 && jobs.trimmed().isEmpty()) return true;
            if (Run("lpstat", {"-p", kQueue}, &printer) == 0 && printer.contains("disabled"))
                return false;
            QThread::msleep(250);
        }
        return false;
    }

    // Runs a CUPS client against this server; answers its exit code (-1 when it did not run).
    int Run(const QString& program, const QStringList& args, QString* output) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", socket_);
        env.remove("LPDEST");
        env.remove("PRINTER");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        bool done = p.waitForFinished(kCommandMs);
        if (output) *output = QString::fromUtf8(p.readAll());
        if (!done) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString Socket() const { return socket_; }

    // The document of the first job as the client sent it (cupsd keeps it), or empty.
    QString SubmittedDocument() const {
        QDir spool(root_ + "/spool");
        QStringList files = spool.entryList({"d*-001"}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : spool.filePath(files[0]);
    }

    // Ends cupsd (SIGTERM, then SIGKILL) and removes what the test put outside `root`.
    void Stop() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(kStopMs)) {
                cupsd_.kill();
                cupsd_.waitForFinished();
            }
        }
        if (!short_dir_.isEmpty()) QDir(short_dir_).removeRecursively();
        short_dir_.clear();
    }

private:
    std::string Output() { return QString::fromUtf8(cupsd_.readAll()).toStdString(); }

    // Job operations are open to local clients; changing printers needs a system user, which
    // root on the unix socket is (peer credentials).
    static constexpr const char* kCupsdConf = R"(LogLevel debug
PreserveJobFiles Yes
Listen %1
Listen 127.0.0.1:%2
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType Basic
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Purge-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs Set-Printer-Attributes Enable-Printer Disable-Printer>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job Hold-Job Release-Job Restart-Job Set-Job-Attributes CUPS-Move-Job CUPS-Authenticate-Job>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

    QString root_;
    QString socket_;
    QString short_dir_;
    QByteArray server_root_; // for the child process, which may not allocate
    QProcess cupsd_;
};

// Letters, digits and punctuation of a text, without spaces and without the stand-ins for
// pictures: pdftotext breaks and spaces lines its own way.
std::u16string Squeezed(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text)
        if (QChar(c).isLetterOrNumber() || QChar(c).isPunct()) out += c;
    return out;
}

// Pages of a PDF by pdfinfo, or -1.
int PdfPages(PrivateCups& cups, const QString& pdf) {
    QString info;
    if (cups.Run("pdfinfo", {pdf}, &info) != 0) return -1;
    QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The pages of a PDF as grey pictures at kCompareDpi, in page order.
std::vector<QImage> Rasterise(PrivateCups& cups, const QString& pdf, const QString& folder) {
    std::vector<QImage> pages;
    QDir dir(folder);
    if (!dir.mkpath(".")) return pages;
    QString out;
    if (cups.Run("pdftoppm", {"-gray", "-r", QString::number(kCompareDpi), pdf, folder + "/p"},
                 &out) != 0)
        return pages;
    QStringList files = dir.entryList({"p-*.pgm"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        pages.push_back(QImage(folder + "/" + f).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The share of pixels darker than mid grey.
double InkedFraction(const QImage& page) {
    int64_t inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) inked += row[x] < 128;
    }
    return page.isNull() ? 0 : double(inked) / (double(page.width()) * page.height());
}

// The share of kCompareBlock-pixel squares whose mean grey differs by more than a quarter of
// the range: glyphs drawn again from other font programs move edges by a pixel, which a square
// evens out, while a missing or moved line of text does not.
double DifferingFraction(const QImage& a, const QImage& b) {
    int blocks = 0, differing = 0;
    for (int y = 0; y + kCompareBlock <= a.height(); y += kCompareBlock)
        for (int x = 0; x + kCompareBlock <= a.width(); x += kCompareBlock) {
            int sum_a = 0, sum_b = 0;
            for (int dy = 0; dy < kCompareBlock; ++dy) {
                const uchar* ra = a.constScanLine(y + dy) + x;
                const uchar* rb = b.constScanLine(y + dy) + x;
                for (int dx = 0; dx < kCompareBlock; ++dx) sum_a += ra[dx], sum_b += rb[dx];
            }
            differing += std::abs(sum_a - sum_b) > 64 * kCompareBlock * kCompareBlock;
            ++blocks;
        }
    return blocks ? double(differing) / blocks : 1;
}

// Presses Enter on the print dialog as soon as it is the active modal widget. A dialog that is
// still open kDialogMs later is rejected, so the test ends either way.
class DialogAcceptor {
public:
    DialogAcceptor() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(100);
    }
    bool Pressed() const { return pressed_; }
    bool Stuck() const { return stuck_; }
    QString Printer() const { return printer_; }

private:
    void Tick() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (!pressed_) {
            printer_ = dialog->printer()->printerName();
            QTest::keyClick(dialog, Qt::Key_Enter);
            pressed_ = true;
            since_press_.start();
        } else if (since_press_.hasExpired(kDialogMs)) {
            stuck_ = true;
            dialog->reject();
        }
    }

    QTimer timer_;
    QElapsedTimer since_press_;
    bool pressed_ = false;
    bool stuck_ = false;
    QString printer_;
};

TEST(CupsPrint, HelpTopicComesOutOfTheQueueAsAPdf) {
    if (geteuid() != 0)
        GTEST_SKIP() << "cupsd runs its backends as root; this test runs as uid " << geteuid();
    EnsureApplication();

    QString root = QString(VELLUMORA_CUPS_DIR) + "/" + Prefix();
    PrivateCups cups(root);
    std::string failure = cups.Start();
    if (!failure.empty()) GTEST_SKIP() << "cannot run a private cupsd: " << failure;
    ASSERT_EQ(cups.AddPdfQueue(), "");

    // Qt's CUPS support talks to our server; nothing may pick another printer.
    qputenv("CUPS_SERVER", cups.Socket().toUtf8());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), kQueue);

    HelpWindow window;
    window.OpenLink(kHelp);
    ASSERT_EQ(window.GetCurrentLink(), kHelp);
    window.Open();
    {
        DialogAcceptor acceptor;
        window.PrintTopic();
        ASSERT_TRUE(acceptor.Pressed()) << "the print dialog was not shown";
        ASSERT_FALSE(acceptor.Stuck()) << "Enter did not accept the print dialog";
        EXPECT_EQ(acceptor.Printer(), kQueue);
    }
    window.Close();

    ASSERT_TRUE(cups.WaitForQueue(kPrintMs)) << "the job did not leave the queue\n"
                                             << ErrorLines(cups.ErrorLog());
    QStringList pdfs = QDir(cups.OutFolder()).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << "cups-pdf wrote no PDF\n" << ErrorLines(cups.ErrorLog());
    QString pdf = cups.OutFolder() + "/" + pdfs[0];

    // What the browser sent: every page of the topic, as written (no text size), with its text.
    QString job = cups.SubmittedDocument();
    ASSERT_FALSE(job.isEmpty()) << "cupsd kept no document of the job";
    RichText document = ReadQtfDocument(FindTopicPage(kHelp).text);
    int pages = GetHeight(document, kPrintPage).page + 1;
    EXPECT_EQ(PdfPages(cups, job), pages);
    QString text;
    ASSERT_EQ(cups.Run("pdftotext", {job, "-"}, &text), 0) << text.toStdString();
    std::u16string printed = Squeezed(text.toStdU16String());
    int checked = 0;
    for (const QString& para : QString::fromStdU16String(document.GetPlainText()).split('\n')) {
        std::u16string want = Squeezed(para.toStdU16String());
        if (want.empty()) continue;
        EXPECT_NE(printed.find(want), std::u16string::npos) << "missing: " << para.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 10);

    // What came out of the queue: the same pages. The PostScript step before cups-pdf turns the
    // embedded fonts into glyph procedures without their characters, so the pages are compared
    // as pictures instead of as text.
    EXPECT_EQ(PdfPages(cups, pdf), pages);
    std::vector<QImage> sent = Rasterise(cups, job, root + "/sent");
    std::vector<QImage> out = Rasterise(cups, pdf, root + "/printed");
    ASSERT_EQ(sent.size(), size_t(pages));
    ASSERT_EQ(out.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(out[i].size(), sent[i].size()) << "page " << i + 1;
        EXPECT_GT(InkedFraction(sent[i]), 0.0) << "page " << i + 1 << " is blank";
        EXPECT_LT(DifferingFraction(sent[i], out[i]), kMaxDifferingBlocks) << "page " << i + 1;
    }

    // A queue that takes no jobs: the print fails with the queue's name and CUPS's reason, and
    // our PDF does not stay behind.
    QString out_text;
    ASSERT_EQ(cups.Run("cupsreject", {kQueue}, &out_text), 0) << out_text.toStdString();
    const QStringList before = QDir::temp().entryList({"vellumora-print*"});
    QPrinter refusing(QPrinter::HighResolution);
    refusing.setPrinterName(kQueue);
    ASSERT_EQ(refusing.printerName(), kQueue);
    const PrintResult refused = PrintDocument(document, kPrintPage, refusing, PrintChoices{});
    EXPECT_EQ(refused.status, PrintResult::FAILED);
    EXPECT_EQ(refused.error.rfind(
                  "the printer " + kQueue.toStdString() + " did not take the document: ", 0),
              0u)
        << refused.error;
    EXPECT_EQ(QDir::temp().entryList({"vellumora-print*"}), before);

    cups.Stop();
    if (!HasFailure()) QDir(root).removeRecursively();
}

} // namespace
