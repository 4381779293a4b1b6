// Whether the client gives its memory back over repeated calls and shares,
// signed in to the local server as the demo user on a private X server, with
// the program's own windows and the engine's HTTP backend:
//
//   join   meeting 80001 joined and left 10 times through the call
//          controller (connected, ended, the call window gone);
//   share  in a call, the screen shared and stopped 10 times as the
//          toolbar's Share and the sharing overlay's Stop do;
//   people meeting 80001 with 16 people in it (13 more seeded users join it
//          on the server first), joined and the screen shared: its RSS;
//   whiteboard
//          in a call, the whiteboard shared from the toolbar's picker until
//          its board is connected, then stopped from its own toolbar: RSS
//          before the share and after the stop, once the page processes
//          have ended. The first run starts the browser (the web views
//          module is loaded as the program loads it, at the first board).
//
// The first two print the memory after the first cycle and after the 10th:
// the process's own part (anonymous and shared memory, without library
// files), RSS, and what the allocator hands out (the blocks in use). The
// median growth after the first cycle must stay within 1 MiB (the run that
// grew most is shown too: the first runs may climb to a plateau that later
// runs start from), the 16-person call with a share under 200 MiB RSS, and
// in every whiteboard run the RSS after the stop within 30 MiB of before the
// share, with no page process left. Prints medians of 5 runs and fails when
// a goal is missed.
//
//     bench_cycles [join | share | people | whiteboard] [runs]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "alertanswerer.h"
#include "benchstats.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "custom_controls/qmenubutton.h"
#include "helpers/cuserconfigutils.h"
#include "kdsdkcontrol.h"
#include "models/ccallcontroller.h"
#include "models/cloginmanager.h"
#include "ownxvfb.h"
#include "statewait.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/share/cwidgetcontents.h"
#include "views/call/share/cwidgetcontentsub.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"
#include "views/sharing/cbackgroundwidget.h"
#include "views/web/cwebviewsmodule.h"
#include "views/whiteboard/whiteboarddlg.h"
#include "views/whiteboard/whiteboardtopwidget.h"
#include "views/whiteboard/whiteboardwebpane.h"

using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::views::CbackgroundWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
using kd_app::views::CLayoutToolbarDlg;
using kd_app::views::CSelectShareContent;
using kd_app::views::WhiteBoardDlg;
namespace enums = kd_app::enums;

namespace {

constexpr int kCycles = 10;
constexpr double kGrowthGoalMiB = 1.0;
constexpr double kPeopleGoalMiB = 200.0;
constexpr double kWhiteBoardGoalMiB = 30.0;
constexpr int kPeople = 16;
// Seeded users who join meeting 80001 before the demo user does: with the
// two the seed has in it and demo, 16 people.
constexpr int kJoiners[] = {4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

bool waitUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, kdtest::kStateWaitMs);
}

bool fail(const char *what)
{
    std::fprintf(stderr, "bench_cycles: %s\n", what);
    return false;
}

CCallController &calls()
{
    return CCallController::getInstance();
}

CLayoutBackgroundDlg *callWindow()
{
    return CLayoutBackgroundDlg::getInstance();
}

// What the windows let go of is deleted, and what the event loop still has
// queued (repaints, the engine's late events) runs, before a measurement.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Memory
{
    double own = 0;
    double rss = 0;
    double heap = 0;

    static Memory now()
    {
        settle();
        const qint64 self = QCoreApplication::applicationPid();
        return {ownMiB(self), rssMiB(self), heapInUseMiB()};
    }
};

bool join()
{
    calls().dialOut("80001", QString(), true, QString());
    return waitUntil([] { return calls().getCallStatus() == enums::Connected && callWindow()->isVisible(); }) ||
           fail("the call did not connect");
}

bool leave()
{
    calls().hangUp();
    return waitUntil([] {
               return calls().getCallStatus() == enums::Ended && !callWindow()->isVisible() &&
                      CHomeDlg::getInstance()->isVisible();
           }) ||
           fail("the call did not end back at the home window");
}

CbackgroundWidget *overlay()
{
    return callWindow()->getLayoutPeopleSettingDlg()->getScreenDrawingWidget();
}

// The toolbar's Share, until its picker can share.
CSelectShareContent *openSharePicker()
{
    auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(callWindow()->getLayoutPeopleSettingDlg()->getToolbarDlg());
    if (!toolbar) {
        fail("no call toolbar");
        return nullptr;
    }
    QTest::mouseClick(qobject_cast<QToolButton *>(toolbar->button("m_pBtnShare")), Qt::LeftButton);
    CSelectShareContent *picker = toolbar->sharePicker();
    if (!picker || !waitUntil([picker] { return picker->isVisible() && picker->shareButton()->isEnabled(); })) {
        fail("the share picker did not open");
        return nullptr;
    }
    return picker;
}

// The picker's Share, until the picker has gone and sending has begun.
bool shareFrom(CSelectShareContent *picker, const std::function<bool()> &started)
{
    const QPointer<CSelectShareContent> alive(picker);
    QTest::mouseClick(picker->shareButton(), Qt::LeftButton);
    return waitUntil([&alive, &started] { return !alive && started(); });
}

// The toolbar's Share, then the picker's Share on the first screen.
bool startShare()
{
    CSelectShareContent *picker = openSharePicker();
    return (picker && shareFrom(picker,
                                [] {
                                    return calls().getContentStreamStatus() ==
                                               enums::ContentStreamStatus_SendingContentStarted &&
                                           overlay() && overlay()->isVisible();
                                })) ||
           fail("the share did not start");
}

WhiteBoardDlg *whiteBoard()
{
    return callWindow()->getLayoutPeopleSettingDlg()->getWhiteBoardDlg();
}

// The toolbar's Share, the picker's whiteboard, Share: until the board has
// connected to the server.
bool startWhiteBoard()
{
    CSelectShareContent *picker = openSharePicker();
    if (!picker || !waitUntil([picker] { return !picker->screenGrid()->tiles().isEmpty(); }) ||
        !picker->screenGrid()->tiles().last()->isWhiteBoard()) {
        return fail("the share picker offers no whiteboard");
    }
    QTest::mouseClick(picker->screenGrid()->tiles().last(), Qt::LeftButton);
    return shareFrom(picker,
                     [] {
                         return calls().getContentStreamStatus() ==
                                    enums::ContentStreamStatus_SendingWhiteBoardStarted &&
                                whiteBoard() && whiteBoard()->isVisible() &&
                                whiteBoard()->webWidget()->isBoardConnected();
                     }) ||
           fail("the whiteboard did not start");
}

QList<qint64> pageProcesses()
{
    return ::pageProcesses(QCoreApplication::applicationPid());
}

// Stop on the board's own toolbar, answered Yes: until sending has ended,
// the board has gone and its page processes have ended.
bool stopWhiteBoard()
{
    CAlertAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(whiteBoard()->getTopWidget()->findChild<QMenuButton *>("m_closeBtn"), Qt::LeftButton);
    return waitUntil([] {
               return calls().getContentStreamStatus() == enums::ContentStreamStatus_None &&
                      (!whiteBoard() || !whiteBoard()->isVisible()) && pageProcesses().isEmpty();
           }) ||
           fail("the whiteboard did not stop, or its page processes stayed");
}

// The sharing overlay's Stop, answered Yes.
bool stopShare()
{
    CAlertAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(overlay()->findChild<QWidget *>("Button_Close"), Qt::LeftButton);
    return waitUntil([] {
               return calls().getContentStreamStatus() == enums::ContentStreamStatus_None && !overlay() &&
                      callWindow()->isVisible();
           }) ||
           fail("the share did not stop");
}

// Per run: the memory after the first cycle and after the last.
struct Road
{
    std::vector<Memory> first;
    std::vector<Memory> last;

    enum Figure { AfterFirst, AfterLast, Growth };

    // The run that grew most, and by how much (the first runs may climb to
    // a plateau that the later ones, in the same process, start from).
    std::pair<int, double> largestGrowth() const
    {
        std::pair<int, double> largest{0, -1e9};
        for (size_t run = 0; run < first.size(); ++run) {
            const double growth = last[run].own - first[run].own;
            if (growth > largest.second) {
                largest = {int(run) + 1, growth};
            }
        }
        return largest;
    }

    double medianOf(double Memory::*field, Figure figure) const
    {
        std::vector<double> values;
        for (size_t run = 0; run < first.size(); ++run) {
            const double after = last[run].*field;
            values.push_back(figure == AfterFirst  ? first[run].*field
                             : figure == AfterLast ? after
                                                   : after - first[run].*field);
        }
        return median(values);
    }
};

// One run: a cycle, the memory, the other cycles, the memory.
bool runCycles(const std::function<bool()> &cycle, Road &road)
{
    if (!cycle()) {
        return false;
    }
    const Memory first = Memory::now();
    for (int i = 1; i < kCycles; ++i) {
        if (!cycle()) {
            return false;
        }
    }
    road.first.push_back(first);
    road.last.push_back(Memory::now());
    return true;
}

bool report(const char *what, const Road &road)
{
    const double growth = road.medianOf(&Memory::own, Road::Growth);
    const bool ok = growth <= kGrowthGoalMiB;
    std::printf("%s, median of %zu runs:\n", what, road.first.size());
    for (const auto &[name, field] : {std::pair{"own memory", &Memory::own}, std::pair{"RSS", &Memory::rss}}) {
        std::printf("  %-10s after cycle 1 %7.1f MiB, after cycle %d %7.1f MiB, growth %+6.2f MiB\n", name,
                    road.medianOf(field, Road::AfterFirst), kCycles, road.medianOf(field, Road::AfterLast),
                    road.medianOf(field, Road::Growth));
    }
    std::printf("  heap blocks in use, growth                            %+6.2f MiB\n",
                road.medianOf(&Memory::heap, Road::Growth));
    const auto [run, largest] = road.largestGrowth();
    std::printf("  own memory growth, largest of one run (run %d)         %+6.2f MiB%s\n", run, largest,
                largest > kGrowthGoalMiB ? "  (over the goal in that run)" : "");
    std::printf("  goal: own memory growth <= %.1f MiB%s\n", kGrowthGoalMiB, ok ? "" : "  MISSED");
    std::fflush(stdout);
    return ok;
}

bool benchJoin(int runs)
{
    Road road;
    for (int run = 0; run < runs; ++run) {
        if (!runCycles([] { return join() && leave(); }, road)) {
            return false;
        }
    }
    return report("join and leave meeting 80001", road);
}

bool benchShare(int runs)
{
    Road road;
    for (int run = 0; run < runs; ++run) {
        const bool ok = join() && runCycles([] { return startShare() && stopShare(); }, road);
        if (!ok || !leave()) {
            return false;
        }
    }
    return report("share the screen and stop, in a call", road);
}

int remoteTiles()
{
    const std::vector<kd::sdk::KDRenderStats> stats = kd::sdk::currentEngineControl()->renderStats();
    return stats.size() > kd::sdk::KD_RENDER_REMOTE_VIDEO ? stats[kd::sdk::KD_RENDER_REMOTE_VIDEO].tiles : 0;
}

bool benchPeople(confserver::CConfStore &store, int runs)
{
    // The joined stand for calls whose engines keep asking about the meeting:
    // they stay listed however long the runs take.
    store.setPresenceTimeout(std::chrono::hours(24));
    for (int user : kJoiners) {
        store.joinMeeting(store.issueToken(user), "80001", R"({"videoMode": true})");
    }
    std::vector<double> rss;
    std::vector<double> own;
    int tiles = 0;
    int people = 0;
    for (int run = 0; run < runs; ++run) {
        if (!join() || !waitUntil([] { return remoteTiles() >= kPeople - 1; }) || !startShare()) {
            return fail("no 16-person call with a share");
        }
        kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
        const uint64_t frames = control->contentFramesCaptured() + control->contentFramesTaken();
        // The share runs: frames are captured and sent.
        waitUntil([control, frames] {
            return control->contentFramesCaptured() + control->contentFramesTaken() > frames + 10;
        });
        const Memory memory = Memory::now();
        tiles = remoteTiles();
        people = store.peopleIn("80001").value.toArray().size();
        rss.push_back(memory.rss);
        own.push_back(memory.own);
        if (!stopShare() || !leave()) {
            return false;
        }
    }
    if (people != kPeople) {
        std::fprintf(stderr, "bench_cycles: %d people in the meeting, not %d\n", people, kPeople);
    }
    const bool ok = people == kPeople && median(rss) < kPeopleGoalMiB;
    std::printf("%d-person call sharing the screen (%d remote tiles), median of %d runs:\n", people, tiles, runs);
    std::printf("  RSS                                       %8.1f MiB (goal < %.0f)%s\n", median(rss), kPeopleGoalMiB,
                ok ? "" : "  MISSED");
    std::printf("  own memory                                %8.1f MiB\n", median(own));
    return ok;
}

// The resident part of this process's mappings of the browser's libraries
// (their code and their relocated data), in MiB.
double browserLibrariesMiB()
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return 0;
    }
    double kib = 0;
    bool browser = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapping's first line, "from-to perms offset device inode path",
        // then its fields, "Name: value kB".
        if (!line.left(line.indexOf(' ')).endsWith(':')) {
            browser = line.contains("libQt5WebEngine");
        } else if (browser && line.startsWith("Rss:")) {
            kib += line.mid(4).trimmed().split(' ').value(0).toDouble();
        }
    }
    return kib / 1024;
}

// One whiteboard share in a call: RSS before it, with the board connected,
// after the stop; and what of the growth is the browser's libraries.
struct BoardShare
{
    double before = 0;
    double during = 0;
    double after = 0;
    double libraries = 0;

    double growth() const { return after - before; }
};

bool shareWhiteBoardOnce(BoardShare &share)
{
    const double librariesBefore = browserLibrariesMiB();
    share.before = Memory::now().rss;
    if (!startWhiteBoard()) {
        return false;
    }
    share.during = Memory::now().rss;
    if (!stopWhiteBoard()) {
        return false;
    }
    // The program hands what the browser freed back to the system 2 s after
    // the page went.
    QTest::qWait(2500);
    share.after = Memory::now().rss;
    share.libraries = browserLibrariesMiB() - librariesBefore;
    return true;
}

double medianOf(const std::vector<BoardShare> &shares, const std::function<double(const BoardShare &)> &figure)
{
    std::vector<double> values;
    for (const BoardShare &share : shares) {
        values.push_back(figure(share));
    }
    return median(values);
}

// The first run starts the browser in this process; the later ones find it
// running.
bool benchWhiteBoard(int runs)
{
    std::vector<BoardShare> shares;
    int pagesLeft = 0;
    for (int run = 0; run < runs; ++run) {
        BoardShare share;
        if (!join() || !shareWhiteBoardOnce(share)) {
            return false;
        }
        shares.push_back(share);
        pagesLeft = std::max(pagesLeft, int(pageProcesses().size()));
        if (!leave()) {
            return false;
        }
    }
    const QList<qint64> helpers = browserProcesses(QCoreApplication::applicationPid());
    double helpersMiB = 0;
    for (qint64 helper : helpers) {
        helpersMiB += pssMiB(helper);
    }
    const BoardShare &first = shares.front();
    const std::vector<BoardShare> later(shares.begin() + 1, shares.end());
    double largest = first.growth();
    for (const BoardShare &share : later) {
        largest = std::max(largest, share.growth());
    }
    const bool ok = largest <= kWhiteBoardGoalMiB && pagesLeft == 0;
    std::printf("whiteboard shared and stopped in a call, %d runs:\n", runs);
    std::printf("  first share, the browser starting in the process:\n");
    std::printf("    RSS before %.1f MiB, with the board %.1f MiB, after the stop %.1f MiB: %+.1f MiB\n", first.before,
                first.during, first.after, first.growth());
    std::printf("    of it the browser's libraries resident (code, relocated data): %+.1f MiB\n", first.libraries);
    if (!later.empty()) {
        std::printf("  later shares, median of %zu:\n", later.size());
        std::printf("    RSS before %.1f MiB, with the board %.1f MiB, after the stop %.1f MiB: %+.1f MiB\n",
                    medianOf(later, [](const BoardShare &share) { return share.before; }),
                    medianOf(later, [](const BoardShare &share) { return share.during; }),
                    medianOf(later, [](const BoardShare &share) { return share.after; }),
                    medianOf(later, [](const BoardShare &share) { return share.growth(); }));
    }
    std::printf("  page processes left after the stop: %d; browser helpers running: %lld (PSS %.1f MiB, they live as "
                "long as the browser)\n",
                pagesLeft, static_cast<long long>(helpers.size()), helpersMiB);
    std::printf("  goal: after the stop within %.0f MiB of before the share in every run, no page process left%s\n",
                kWhiteBoardGoalMiB, ok ? "" : "  MISSED");
    std::fflush(stdout);
    return ok;
}

bool signIn(const confserver::CConfServer &http)
{
    kd_app::views::CLoginDlg *login = kd_app::views::CLoginDlg::getInstance();
    login->show();
    if (!waitUntil([login] { return login->isLoaded(); })) {
        return fail("the login window did not load");
    }
    CLoginManager &manager = CLoginManager::getInstance();
    return (manager.login(QStringLiteral("127.0.0.1"), false, http.port(), "demo", "Demo2026!") &&
            waitUntil([] { return CHomeDlg::getInstance()->isVisible(); })) ||
           fail("the sign-in failed");
}

} // namespace

int main(int argc, char *argv[])
{
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    useHttpEngine("synthetic");
    // The settings, and the browser's profile and cache, of this run alone.
    QTemporaryDir appData;
    qputenv("appdata", QFile::encodeName(appData.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(appData.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(appData.filePath("cache")));
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    startAsTheProgram();
    QApplication app(argc, argv);
    dropLogMessages();

    kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
    QFile seed(QStringLiteral(CONFSERVER_SEED_DIR "/demo.json"));
    confserver::CConfStore store;
    confserver::CConfServer http(store);
    if (!seed.open(QIODevice::ReadOnly) || !store.loadSeed(seed.readAll()) || !http.start()) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    if (!signIn(http)) {
        return 1;
    }
    // Calls this quick may outrun the meetings page's own requests, whose
    // refusals the home window reports; they are answered here.
    CAlertAnswerer alerts(QMessageBox::Ok, 1000);

    const BenchArgs args(argc, argv);
    bool ok = true;
    if (args.wants("join")) {
        ok = benchJoin(args.runs) && ok;
    }
    if (args.wants("share")) {
        ok = benchShare(args.runs) && ok;
    }
    if (args.wants("people")) {
        ok = benchPeople(store, args.runs) && ok;
    }
    if (args.wants("whiteboard")) {
        ok = benchWhiteBoard(args.runs) && ok;
    }
    kd_app::views::CWebViewsModule::releaseAllPages();
    return ok ? 0 : 1;
}
