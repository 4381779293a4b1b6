// The call toolbar with a large meeting, on a private 1920 x 1080 X server
// against the local conference server through the engine's HTTP backend:
//
//   attendees  a 1,000-participant reply from the server until both lists of
//              the shown attendee window are filled and painted (avatars
//              cached), and the window's refresh alone;
//   share      a click on Share until the picker is on screen with the
//              screen's thumbnail.
//
// Prints medians in ms and fails when one misses its bound.
//
//     bench_call [attendees | share]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "benchstats.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "clientfixture.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "ownxvfb.h"
#include "views/call/attendees/cattendeeslistmodel.h"
#include "views/call/attendees/cattendeeslistview.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/share/cpreview.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/share/cwidgetcontents.h"
#include "views/call/share/cwidgetcontentsub.h"
#include "views/call/toolbar/clayouttoolbardlg.h"

using kd_app::models::CUCMApiManager;
using kd_app::views::CAttendessWidgets;
using kd_app::views::CLayoutToolbarDlg;
using kd_app::views::CSelectShareContent;

namespace {

// The seed's host plus the 999 generated users make the 1,000 attendees, which are checked after
// the timing.
constexpr int kParticipants = 1000;
// An odd count, so median() sorts the 11 times and returns the sixth, the middle one.
constexpr int kRuns = 11;
constexpr double kReplyBoundMs = 50;
constexpr double kRefreshBoundMs = 10;
constexpr double kShareBoundMs = 150;

// The host signs in with these credentials in signInAndJoin(). The meeting started five minutes
// ago and is ongoing, so dialling its numeric id 70001 connects straight into it.
const QByteArray kSeed = R"({
    "organisation": {"company": 7, "companyShortName": "Bench", "appServerType": "UCM"},
    "users": [{"id": 1, "name": "host", "password": "Host2026!", "displayName": "Host"}],
    "meetings": [{"id": 1, "numericId": 70001, "name": "All hands", "startInMinutes": -5, "status": "ONGOING",
                  "applicantId": 1, "userIds": [1]}]
})";

// Nanoseconds divided by 1e6 keep the fraction of a millisecond: 2,500,000 ns gives 2.5 ms.
double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Lays out and paints what changed, as the event loop would after the call.
void settle()
{
    // A second pass picks up what the first one posted, so the layout and paint triggered by the
    // work fall inside the timed span.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Counts only signals emitted after the call, since earlier replies already sit in the spy.
// Returns false after 10 s without one.
bool waitFor(QSignalSpy &spy)
{
    const int before = spy.count();
    return QTest::qWaitFor([&spy, before] { return spy.count() > before; }, 10000);
}

// Passes only when strictly below the bound; the bound is printed only when it is missed.
bool report(const char *what, double ms, double bound)
{
    const bool good = ms < bound;
    std::printf("%s: median %.1f ms of %d%s\n", what, ms, kRuns,
                good ? "" : qPrintable(QString("  (bound: below %1 ms)").arg(bound)));
    return good;
}

bool signInAndJoin(confserver::CConfServer &http)
{
    using namespace fixture;
    CLoginManager &login = CLoginManager::getInstance();
    // When login() already returns false, the wait for LoggedIn is skipped.
    if (!login.login("127.0.0.1", false, http.port(), "host", "Host2026!") ||
        !QTest::qWaitFor([&login] { return login.getLoginStatus() == enums::LoggedIn; }, 10000)) {
        std::fprintf(stderr, "sign-in failed\n");
        return false;
    }
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70001", QString(), true, QString());
    if (!QTest::qWaitFor([&calls] { return calls.getCallStatus() == enums::Connected; }, 10000)) {
        std::fprintf(stderr, "the call did not connect\n");
        return false;
    }
    return true;
}

bool benchAttendees(confserver::CConfServer &http, confserver::CConfStore &store)
{
    // The generated users join below as ids first+1 through first+999 (i from 0 to 998).
    store.addGeneratedUsers(kParticipants - 1);
    const int first = store.firstUserId();
    // The joined stand for calls whose engines keep asking about the meeting:
    // they stay listed however long the bench takes.
    store.setPresenceTimeout(std::chrono::hours(24));
    // i % 4 == 0 holds for i = 0, 4, ..., 996: 250 audio-only attendees and 749 with video.
    for (int i = 0; i < kParticipants - 1; ++i) {
        // Every fourth joins without video, so both lists are long.
        store.joinMeeting(store.issueToken(first + 1 + i), "70001",
                          i % 4 == 0 ? R"({"videoMode": false})" : R"({"videoMode": true})");
    }
    const fixture::CLoginManager &login = fixture::CLoginManager::getInstance();
    CUCMApiManager *api = CUCMApiManager::getInstance();
    // The spy is made before the first request so that its reply is counted.
    QSignalSpy replies(api, &CUCMApiManager::signal_getParticipants_succeed);
    const auto ask = [&] { api->getParticipants(login.getServerUrl(), login.getLoginToken(), "70001"); };
    // This first reply is not timed; it supplies the list whose avatar URLs are cached below.
    ask();
    if (!waitFor(replies)) {
        std::fprintf(stderr, "no participant list\n");
        return false;
    }
    // Every face already downloaded, as after the first poll of a call.
    QPixmap avatar(40, 40);
    avatar.fill(Qt::darkCyan);
    // With a pixmap under each avatar URL, painting takes it from the cache instead of downloading
    // it.
    for (const ucmParticipantData &participant : api->getParticipantList()) {
        kd_app::models::g_urlPixmapCache.insert(participant.avatarUrl, avatar);
    }

    CAttendessWidgets window(nullptr);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the attendee window did not show\n");
        return false;
    }
    std::vector<double> replyRuns;
    for (int run = 0; run < kRuns; ++run) {
        replyRuns.push_back(elapsedMs([&] {
            ask();
            // The result is not checked: a reply that never comes shows up as a run of about 10 s.
            waitFor(replies);
            settle();
        }));
    }
    std::vector<double> refreshRuns;
    for (int run = 0; run < kRuns; ++run) {
        refreshRuns.push_back(elapsedMs([&] {
            // Calls the slot directly, so the list the manager already holds is redrawn without
            // any request going to the server.
            window.slot_getParticipants_succeed();
            settle();
        }));
    }
    // The host is in the call too, so both lists together must hold all 1,000. On a wrong count
    // the function returns before any median is printed.
    const int listed = window.videoCount() + window.audioCount();
    std::printf("attendees: %d listed (video %d, audio %d)\n", listed, window.videoCount(), window.audioCount());
    if (listed != kParticipants) {
        std::fprintf(stderr, "expected %d attendees\n", kParticipants);
        return false;
    }
    const bool replyGood = report("1,000-participant reply to both lists filled", median(replyRuns), kReplyBoundMs);
    const bool refreshGood = report("attendee window refresh alone", median(refreshRuns), kRefreshBoundMs);
    return replyGood && refreshGood;
}

bool benchShare()
{
    CLayoutToolbarDlg toolbar(nullptr);
    toolbar.show();
    if (!QTest::qWaitForWindowExposed(&toolbar)) {
        std::fprintf(stderr, "the toolbar did not show\n");
        return false;
    }
    // The button is looked up by its object name through the toolbar.
    auto *share = qobject_cast<QToolButton *>(toolbar.button("m_pBtnShare"));
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        bool shown = false;
        runs.push_back(elapsedMs([&] {
            QTest::mouseClick(share, Qt::LeftButton);
            CSelectShareContent *picker = toolbar.sharePicker();
            // The && chain stops at a null picker or an empty grid, so first() and preview() are
            // reached only when a tile exists.
            shown = picker && QTest::qWaitForWindowExposed(picker) && !picker->screenGrid()->tiles().isEmpty() &&
                    picker->screenGrid()->tiles().first()->preview()->hasThumbnail();
            settle();
        }));
        if (!shown) {
            std::fprintf(stderr, "the picker did not show a screen thumbnail\n");
            return false;
        }
        // A QPointer turns null when the picker is deleted. The wait therefore lasts until the
        // picker is destroyed, not merely hidden, so each run's click starts with no picker.
        QPointer<CSelectShareContent> picker = toolbar.sharePicker();
        picker->close();
        if (!QTest::qWaitFor([&picker] { return !picker; }, 5000)) {
            std::fprintf(stderr, "the picker did not close\n");
            return false;
        }
    }
    return report("Share click to the picker shown with thumbnails", median(runs), kShareBoundMs);
}

} // namespace

int main(int argc, char *argv[])
{
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    useHttpEngine("synthetic");
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps layout and painting independent of the X server's reported resolution.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    dropLogMessages();

    QTemporaryDir appData;
    confserver::CConfStore store;
    store.loadSeed(kSeed);
    confserver::CConfServer http(store);
    // The store is seeded before the server starts. The || chain stops at the first step that
    // fails, so the client starts only with a running server.
    if (!appData.isValid() || !http.start() || !fixture::startClient(appData) || !signInAndJoin(http)) {
        std::fprintf(stderr, "cannot start the server or the client\n");
        return 1;
    }
    // Only the first argument is read; without one both parts run.
    const char *only = argc > 1 ? argv[1] : "";
    bool ok = true;
    if (!*only || std::strcmp(only, "attendees") == 0) {
        // The bench call comes before && ok, so it still runs after an earlier part failed.
        ok = benchAttendees(http, store) && ok;
    }
    if (!*only || std::strcmp(only, "share") == 0) {
        ok = benchShare() && ok;
    }
    fixture::CCallController::getInstance().hangUp();
    // The 200 ms wait runs the event loop so the hang-up is carried out before the application and
    // server are destroyed.
    QTest::qWait(200);
    return ok ? 0 : 1;
}
