// What the program costs while nobody does anything, with the system's
// devices (a PulseAudio server of the benchmark's own) on a private X server:
//
//   login  the program itself started to its login window: the time and its
//          resident memory then, and % of one core over 20 s there;
//   home   the client signed in to the local server (a program of its own,
//          not counted) as the demo user: sign-in
//          to the meetings painted (the engine as shipped, which adds no
//          wait to its events), and % of one core over 20 s at the home window;
//   call   in the 4-person meeting 80001: % of one core over 20 s.
//
// Prints medians of 5 runs and fails when one misses its goal.
//
//     bench_idle [login | home] [runs]
#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "benchstats.h"
#include "helpers/cuserconfigutils.h"
#include "kdsdkcontrol.h"
#include "models/ccallcontroller.h"
#include "models/cloginmanager.h"
#include "ownxvfb.h"
#include "privatepulse.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"

using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::views::CHomeDlg;
namespace enums = kd_app::enums;

namespace {

constexpr int kIdleMs = 20000;
constexpr int kSettleMs = 5000;
constexpr double kLoginGoal = 0.5;
constexpr double kHomeGoal = 0.5;
constexpr double kCallGoal = 4.0;
constexpr double kSignInGoalMs = 200;

// Looks each time the thread has handled what came and would wait for more,
// and every few milliseconds for what another process does. The thread never
// sleeps meanwhile, as the program's own loop does not: a reply that comes
// while it waits is handled at once, not at the next look.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    const auto look = [&done, &loop] {
        if (done()) {
            loop.quit();
        }
    };
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    QTimer often;
    QObject::connect(&often, &QTimer::timeout, &loop, look);
    often.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(idle);
    return done();
}

double cpuSecondsOfSelf()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, in seconds.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop as the program does: QTest::qWait would wake it every 10 ms.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// % of one core this process spends while its event loop runs for 20 s.
double idlePercentHere()
{
    const double before = cpuSecondsOfSelf();
    runEventLoop(kIdleMs);
    return (cpuSecondsOfSelf() - before) * 100000.0 / kIdleMs;
}

bool report(const char *what, double value, double goal, const char *unit)
{
    const bool ok = value < goal;
    std::printf("%-48s %8.2f %s (goal < %.1f)%s\n", what, value, unit, goal, ok ? "" : "  MISSED");
    return ok;
}

bool hasVisibleWindow(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
}

// The program itself, from its start to its login window and then idle there.
bool benchLogin(int runs)
{
    std::vector<double> startMs;
    std::vector<double> rss;
    std::vector<double> idle;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir appData;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("appdata", appData.path());
        env.insert("KDSDK_DEVICES", "system");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(KD_PROGRAM_PATH));
        QElapsedTimer timer;
        timer.start();
        program.start();
        if (!program.waitForStarted(10000) ||
            !waitUntil([&program] { return hasVisibleWindow(program.processId()); }, 30000)) {
            std::fprintf(stderr, "the program showed no window\n");
            return false;
        }
        startMs.push_back(timer.nsecsElapsed() / 1e6);
        // What it keeps once its start-up's delayed work is done.
        QTest::qWait(3000);
        rss.push_back(rssMiB(program.processId()));
        const double before = cpuSecondsOf(program.processId());
        QTest::qWait(kIdleMs);
        idle.push_back((cpuSecondsOf(program.processId()) - before) * 100000.0 / kIdleMs);
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    std::printf("%-48s %8.1f ms\n", "program start to login window shown", median(startMs));
    std::printf("%-48s %8.1f MiB\n", "RSS at the login window (3 s after shown)", median(rss));
    return report("login window idle, % of one core over 20 s", median(idle), kLoginGoal, "%");
}

bool rowsPainted()
{
    kd_app::views::CConferencesWidget *meetings = CHomeDlg::getInstance()->conferencesPage();
    if (!meetings || !CHomeDlg::getInstance()->isVisible()) {
        return false;
    }
    QListWidget *list = meetings->mainPage()->listWidget();
    for (QWidget *row : list->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!row->isHidden() && row->geometry().intersects(list->viewport()->rect())) {
            return true;
        }
    }
    return false;
}

// The client in this process: signed in, at the home window, then in a call.
bool benchSignedIn(quint16 port, int runs)
{
    QTemporaryDir appData;
    qputenv("appdata", QFile::encodeName(appData.path()));
    kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
    kd_app::views::CLoginDlg *login = kd_app::views::CLoginDlg::getInstance();
    login->show();
    if (!waitUntil([login] { return login->isLoaded(); }, 10000)) {
        std::fprintf(stderr, "the login window did not load\n");
        return false;
    }
    std::vector<double> signIn;
    std::vector<double> home;
    std::vector<double> call;
    CLoginManager &manager = CLoginManager::getInstance();
    CCallController &calls = CCallController::getInstance();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!manager.login(QStringLiteral("127.0.0.1"), false, port, "demo", "Demo2026!") ||
            !waitUntil(rowsPainted, 10000)) {
            std::fprintf(stderr, "sign-in %d failed: status %d, home shown %d\n", run + 1,
                         int(manager.getLoginStatus()), int(CHomeDlg::getInstance()->isVisible()));
            return false;
        }
        // Painted with the events that the fill left behind.
        QCoreApplication::processEvents();
        signIn.push_back(timer.nsecsElapsed() / 1e6);
        // The sign-in's other lists and pictures come in.
        runEventLoop(kSettleMs);
        home.push_back(idlePercentHere());

        calls.dialOut("80001", QString(), true, QString());
        if (!waitUntil([&calls] { return calls.getCallStatus() == enums::Connected; }, 15000)) {
            std::fprintf(stderr, "the call did not connect\n");
            return false;
        }
        runEventLoop(kSettleMs);
        call.push_back(idlePercentHere());
        calls.hangUp();
        waitUntil([&calls] { return calls.getCallStatus() == enums::Ended; }, 10000);
        manager.logout();
        waitUntil([login] { return login->isVisible(); }, 10000);
    }
    bool ok = report("sign-in to meetings painted", median(signIn), kSignInGoalMs, "ms");
    ok = report("home window idle, % of one core over 20 s", median(home), kHomeGoal, "%") && ok;
    return report("4-person call idle, % of one core over 20 s", median(call), kCallGoal, "%") && ok;
}

} // namespace

int main(int argc, char *argv[])
{
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    CPrivatePulse pulse;
    if (!CPrivatePulse::available() || !pulse.start()) {
        std::fprintf(stderr, "no PulseAudio server of its own\n");
        return 1;
    }
    useHttpEngine("system");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    dropLogMessages();

    const BenchArgs args(argc, argv);
    bool ok = true;
    if (args.wants("login")) {
        ok = benchLogin(args.runs) && ok;
    }
    if (args.wants("home")) {
        // The server's own work (the engine's requests, the lists) is not the client's.
        QProcess server;
        server.start(QStringLiteral(KD_CONFSERVER_PATH),
                     {"--seed", QStringLiteral(CONFSERVER_SEED_DIR "/demo.json"), "--port", "0"});
        const QRegularExpressionMatch listening =
            server.waitForReadyRead(10000)
                ? QRegularExpression(QStringLiteral("listening on http://127.0.0.1:(\\d+)"))
                      .match(QString::fromUtf8(server.readLine()))
                : QRegularExpressionMatch();
        if (!listening.hasMatch()) {
            std::fprintf(stderr, "cannot start the server\n");
            return 1;
        }
        ok = benchSignedIn(quint16(listening.captured(1).toUInt()), args.runs) && ok;
        server.terminate();
        server.waitForFinished(5000);
    }
    return ok ? 0 : 1;
}
