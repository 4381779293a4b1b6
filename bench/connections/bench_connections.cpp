// The connections one client holds at the front, as the front's gate counts
// them (every connection to its port, from its accept to its close), while
// the client in this process, as the program runs it (its windows on an X
// server of its own, the engine over HTTP), works against the front of
// tools/run.sh (nginx and confserver, as tests/confserver/frontfixture.h
// starts them):
//
//   signin      sign-in to the meetings painted, the median of the runs;
//   home        from the sign-in on, at the home window;
//   call        in the 4-person meeting 80001;
//   whiteboard  the call's whiteboard page shown.
//
// Each phase is sampled every 50 ms for 40 s, longer than the front keeps
// an idle connection (30 s): what a phase leaves open shows in the next.
// Prints the most and the mean of each phase, and how many clients in calls
// one address's share of the gate serves.
//
//     bench_connections [signin | connections] [runs]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "benchstats.h"
#include "frontfixture.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/cloginmanager.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"
#include "views/webengine/whiteboardwebwidget.h"
#include "webpagetest.h"

using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::views::CHomeDlg;
using kd_app::views::WhiteBoardWebWidget;
namespace enums = kd_app::enums;

namespace {

constexpr int kPhaseMs = 40000;
constexpr int kSampleMs = 50;
// The share of one address at the gate that the front is to give.
constexpr int kAddressShare = 64;

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// The connections the gate on the port holds now: its own ends of them,
// from the accept until it closes them (a client that closed first leaves
// it one in CLOSE_WAIT until it does).
int gateConnections(quint16 port)
{
    int held = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 4) {
                continue;
            }
            const QByteArray local = fields.at(1);
            const bool ours = local.mid(local.lastIndexOf(':') + 1).toUInt(nullptr, 16) == port;
            const QByteArray state = fields.at(3);
            if (ours && (state == "01" || state == "08")) {
                ++held;
            }
        }
    }
    return held;
}

// The gate's count, every kSampleMs while the event loop runs.
class CGateSampler
{
public:
    explicit CGateSampler(quint16 port) : m_port(port)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_samples.push_back(gateConnections(m_port)); });
        m_timer.start(kSampleMs);
    }

    // Starts a phase: what is sampled from now on.
    void restart() { m_samples.clear(); }
    int most() const { return m_samples.empty() ? 0 : *std::max_element(m_samples.begin(), m_samples.end()); }
    double mean() const
    {
        return m_samples.empty() ? 0 : std::accumulate(m_samples.begin(), m_samples.end(), 0.0) / m_samples.size();
    }
    void print(const char *phase) const
    {
        std::printf("%-44s most %2d  mean %5.2f  (%zu samples)\n", phase, most(), mean(), m_samples.size());
        std::fflush(stdout);
    }

private:
    const quint16 m_port;
    QTimer m_timer;
    std::vector<int> m_samples;
};

// Runs the event loop as the program does: QTest::qWait would wake it every 10 ms.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// Signs in as the demo user through the front; ms to the meetings painted, or -1.
double signIn(quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    CLoginManager &manager = CLoginManager::getInstance();
    if (!manager.login(QStringLiteral("127.0.0.1"), false, port, "demo", "Demo2026!") ||
        !waitFor(rowsPainted, 15000)) {
        std::fprintf(stderr, "the sign-in failed: status %d, home shown %d\n", int(manager.getLoginStatus()),
                     int(CHomeDlg::getInstance()->isVisible()));
        return -1;
    }
    // Painted with the events that the fill left behind.
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

void signOut()
{
    CCallController &calls = CCallController::getInstance();
    if (calls.getCallStatus() != enums::Ended && calls.getCallStatus() != enums::Idle) {
        calls.hangUp();
        waitFor([&calls] { return calls.getCallStatus() == enums::Ended; }, 10000);
    }
    CLoginManager::getInstance().logout();
    waitFor([] { return kd_app::views::CLoginDlg::getInstance()->isVisible(); }, 10000);
}

bool benchSignIn(quint16 port, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double ms = signIn(port);
        if (ms < 0) {
            return false;
        }
        times.push_back(ms);
        // The sign-in's other lists and pictures come in before the next.
        runEventLoop(2000);
        signOut();
    }
    std::printf("%-44s %8.1f ms (median of %d)\n", "sign-in to meetings painted, through the front", median(times),
                runs);
    return true;
}

bool benchConnections(quint16 port)
{
    CGateSampler gate(port);
    runEventLoop(500);
    gate.restart();
    if (signIn(port) < 0) {
        return false;
    }
    runEventLoop(kPhaseMs);
    gate.print("signed in, home window (sign-in included)");

    CCallController &calls = CCallController::getInstance();
    gate.restart();
    calls.dialOut("80001", QString(), true, QString());
    if (!waitFor([&calls] { return calls.getCallStatus() == enums::Connected; }, 15000)) {
        std::fprintf(stderr, "the call did not connect\n");
        return false;
    }
    runEventLoop(kPhaseMs);
    gate.print("in a call (joining included)");
    const int callMost = gate.most();
    const double callMean = gate.mean();

    if (!waitFor([&calls] { return !calls.getAcsJsonWebToken().isEmpty(); }, 15000)) {
        std::fprintf(stderr, "the call has no whiteboard token\n");
        return false;
    }
    gate.restart();
    auto board = std::make_unique<WhiteBoardWebWidget>();
    board->resize(1280, 720);
    board->show();
    if (!waitFor([&board] { return board->isBoardConnected(); }, 30000)) {
        std::fprintf(stderr, "the whiteboard did not connect\n");
        return false;
    }
    runEventLoop(kPhaseMs);
    gate.print("in a call, whiteboard shown");
    board.reset();
    kd_app::views::CWebPageEngineCustomization::releaseAll();

    gate.restart();
    signOut();
    runEventLoop(kPhaseMs);
    gate.print("signed out, at the login window");

    std::printf("clients in calls that %d connections of one address serve: %d at their most, %.0f on average\n",
                kAddressShare, callMost > 0 ? kAddressShare / callMost : 0, callMean > 0 ? kAddressShare / callMean : 0);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const COwnBrowserData browserData;
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    useHttpEngine("synthetic");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    startAsTheProgram();
    QApplication app(argc, argv);

    CFrontedServer front(QStringList(), false);
    if (!front.isRunning()) {
        std::fprintf(stderr, "cannot start the front (nginx with its stream module) and the server\n");
        return 1;
    }
    QTemporaryDir appData;
    qputenv("appdata", QFile::encodeName(appData.path()));
    kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
    dropLogMessages();
    kd_app::views::CLoginDlg *login = kd_app::views::CLoginDlg::getInstance();
    login->show();
    if (!waitFor([login] { return login->isLoaded(); }, 10000)) {
        std::fprintf(stderr, "the login window did not load\n");
        return 1;
    }

    const BenchArgs args(argc, argv);
    bool ok = true;
    if (args.wants("signin")) {
        ok = benchSignIn(front.port(), args.runs) && ok;
    }
    if (args.wants("connections")) {
        ok = benchConnections(front.port()) && ok;
    }
    return ok ? 0 : 1;
}
