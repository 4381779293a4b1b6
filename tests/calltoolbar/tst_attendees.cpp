/*
 * Tests the attendee button and attendee window against a local conference server started once per
 * run. Each test loads its own seed into the store, logs in and dials meeting 70001 through
 * joinAs, then triggers participant requests and checks the counts, lists, visibility and avatar
 * fetches the replies produce. answered wraps every request so that assertions run only after a
 * reply has reached the models. The server and store live for the whole run, so
 * participantRequests counts across tests and tests compare it before and after an action instead
 * of against zero.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "../engine/clogcapture.h"
#include "../login/clientfixture.h"
#include "calltoolbarfixture.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "views/call/attendees/cattendeesbutton.h"
#include "views/call/attendees/cattendeeslistmodel.h"
#include "views/call/attendees/cattendeeslistview.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/attendees/cavatarrequests.h"

using namespace fixture;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::models::CUCMApiManager;
using kd_app::models::CUrlPixmap;
using kd_app::views::CAttendeesListmodel;
using kd_app::views::CAttendeesListview;
using kd_app::views::CAttendessWidgets;
using kd_app::views::CAvatarRequests;

namespace {

// Meeting 70001 already has Bob with video and Dora with videoMode false, so the joining member
// becomes the third attendee. Meeting 70004 has no participants at all, which is what makes an
// empty reply.
QByteArray seed(const char *serverType)
{
    return kdtest::CTestSeed()
        .field(
            "organisation",
            QString(R"({"company": 7, "companyShortName": "Testers", "appServerType": "%1"})").arg(serverType).toUtf8())
        .member(kdtest::kAlice)
        .member(kdtest::kBob)
        .member(kdtest::kCarol)
        .member(kdtest::kDora)
        .meetings(R"(
            {"id": 1, "numericId": 70001, "name": "Running", "startInMinutes": -5, "status": "ONGOING",
             "applicantId": 1, "userIds": [1, 2, 3, 4],
             "participants": [{"userId": 2}, {"userId": 4, "videoMode": false}]},
            {"id": 2, "numericId": 70004, "name": "Empty", "startInMinutes": -5, "status": "ONGOING",
             "applicantId": 1, "userIds": [1]})");
}

// An empty list returns false, so a wait on this cannot pass before any rows have arrived.
bool allAvatarsShown(const CAttendeesListview *view)
{
    const CAttendeesListmodel *model = view->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row).data(CAttendeesListmodel::AvatarRole).value<QPixmap>().isNull()) {
            return false;
        }
    }
    return model->rowCount() > 0;
}

} // namespace

// The attendee button and window against the local conference server: who
// is in the meeting comes from real joins, over the engine's HTTP backend.
class TestAttendees : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void countsAndListsByMedia();
    void replyWhileHiddenWaitsForShow();
    void emptyReplyHidesButton();
    void buttonStaysHiddenWhileNotAllowed();
    void noPollingWithoutParticipantList_data();
    void noPollingWithoutParticipantList();
    void tokenChangeAsksAgain();
    void avatarsFillEveryRowAndAreAskedOnce();
    void meetingPasswordStaysOutOfLog();

private:
    void joinAs(const kdtest::CTestMember &member, bool video);
    // Counts every request the server has recorded to /simpleparticipants, including those from
    // earlier tests in the run.
    int participantRequests() const { return int(m_server->requestsTo("/simpleparticipants").size()); }
    void answered(const std::function<void()> &ask);

    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
    // Declared before m_server, so it is destroyed after the server that was built on it.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
};

void TestAttendees::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestAttendees::cleanup()
{
    // Only the client is reset between tests. Each test reloads its seed into the shared store.
    resetClient(m_control);
}

void TestAttendees::joinAs(const kdtest::CTestMember &member, bool video)
{
    CLoginManager &login = CLoginManager::getInstance();
    // Waits for LoggedIn before dialling, then waits for Connected, so the member is really in the
    // meeting when the first list is asked for.
    QVERIFY(login.login("127.0.0.1", false, m_server->port(), member.name, member.password));
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70001", QString(), video, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
}

// Runs a request and waits until its reply has reached the models.
void TestAttendees::answered(const std::function<void()> &ask)
{
    // The spy exists before ask runs, so a reply emitted during ask is still caught. wait only
    // sees new emissions, which is why a non-empty spy also passes.
    QSignalSpy replies(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getParticipants_succeed);
    ask();
    QVERIFY(replies.wait(kdtest::kStateWaitMs) || !replies.isEmpty());
}

void TestAttendees::countsAndListsByMedia()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kCarol, true);
    // Carol joins with video, which gives three attendees: Bob and Carol under video and Dora
    // under audio.
    CAttendeesButton button(nullptr);
    answered([&button] { button.startParticipantPolling(); });

    QVERIFY(button.isPolling());
    QCOMPARE(button.countText(), QString("3"));
    QVERIFY(!button.isHidden());

    // Heap-allocated and tracked by QPointer, because the test expects closing the window to
    // delete it.
    auto *window = new CAttendessWidgets(nullptr);
    QPointer<CAttendessWidgets> alive(window);
    window->show();
    // The window was created after the reply, yet it already shows the counts on show.
    QCOMPARE(window->videoCount(), 2);
    QCOMPARE(window->audioCount(), 1);
    QCOMPARE(window->tabText(true), QString("Video(2)"));
    QCOMPARE(window->tabText(false), QString("Audio(1)"));
    QCOMPARE(calltoolbar::attendeeNames(window->videoList()), QStringList({"Bob", "Carol"}));
    QCOMPARE(calltoolbar::attendeeNames(window->audioList()), QStringList{"Dora"});

    button.stopParticipantPolling();
    QVERIFY(!button.isPolling());
    window->close();
    QTRY_VERIFY(!alive);
}

void TestAttendees::replyWhileHiddenWaitsForShow()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    // Alice joins without video, so the audio list holds Dora and Alice and the video list holds
    // only Bob. The window exists before the reply but stays empty until it is shown.
    joinAs(kdtest::kAlice, false);
    CAttendeesButton button(nullptr);
    CAttendessWidgets window(nullptr);
    answered([&button] { button.startParticipantPolling(); });
    QCOMPARE(button.countText(), QString("3"));
    QCOMPARE(window.videoCount() + window.audioCount(), 0);

    window.show();

    QCOMPARE(window.videoCount(), 1);
    QCOMPARE(window.audioCount(), 2);
    QCOMPARE(calltoolbar::attendeeNames(window.audioList()), QStringList({"Dora", "Alice"}));
    // Later replies refresh a shown window at once.
    m_store.joinMeeting(QString(), "70001", R"({"displayName": "Gast", "videoMode": true})");
    // Calling slot_timeout runs the next poll at once instead of waiting for the timer. The guest
    // joined with an empty token and video, so it lands in the video list.
    answered([&button] { button.slot_timeout(); });
    QCOMPARE(calltoolbar::attendeeNames(window.videoList()), QStringList({"Bob", "Gast"}));
    QCOMPARE(window.tabText(true), QString("Video(2)"));
}

void TestAttendees::emptyReplyHidesButton()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kAlice, true);
    CAttendeesButton button(nullptr);
    answered([&button] { button.startParticipantPolling(); });
    QVERIFY(!button.isHidden());
    const CLoginManager &login = CLoginManager::getInstance();

    // A reply for meeting 70004, whose participant list is empty, is enough to hide the button.
    answered([&login] {
        CUCMApiManager::getInstance()->getParticipants(login.getServerUrl(), login.getLoginToken(), "70004");
    });

    QVERIFY(button.isHidden());
}

void TestAttendees::buttonStaysHiddenWhileNotAllowed()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kAlice, true);
    CAttendeesButton button(nullptr);
    // The count still updates to "3" while showing is disallowed; only the visibility is held
    // back.
    button.setShowAllowed(false);
    answered([&button] { button.startParticipantPolling(); });
    QCOMPARE(button.countText(), QString("3"));
    QVERIFY(button.isHidden());
}

// The rows are a CCM server and two anonymous login states. The button must neither poll nor send
// a request in any of them.
void TestAttendees::noPollingWithoutParticipantList_data()
{
    QTest::addColumn<QByteArray>("serverType");
    QTest::addColumn<int>("loginStatus");
    QTest::newRow("CCM server") << QByteArray("CCM") << int(enums::LoggedIn);
    QTest::newRow("guest") << QByteArray("UCM") << int(enums::AnonymousLoggedIn);
    // A guest's status while in the call it joined.
    QTest::newRow("guest in a call") << QByteArray("UCM") << int(enums::AnonymousLoggingIn);
}

void TestAttendees::noPollingWithoutParticipantList()
{
    QFETCH(QByteArray, serverType);
    QFETCH(int, loginStatus);
    QVERIFY(m_store.loadSeed(seed(serverType.constData())));
    joinAs(kdtest::kCarol, true);
    // The status is forced only after joinAs, since joining needs a real login. LoggedIn rows keep
    // the status that the login set.
    if (loginStatus != enums::LoggedIn) {
        CLoginManager::getInstance().setLoginStatus(enums::LoginStatus(loginStatus));
    }
    const int before = participantRequests();
    CAttendeesButton button(nullptr);

    button.startParticipantPolling();
    // Gives a stray request time to reach the server before the count is compared.
    QTest::qWait(100);

    QVERIFY(!button.isPolling());
    QCOMPARE(participantRequests(), before);
}

void TestAttendees::tokenChangeAsksAgain()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kCarol, true);
    CAttendeesButton button(nullptr);
    answered([&button] { button.startParticipantPolling(); });
    const int before = participantRequests();

    // A token refresh while polling sends exactly one new participant request.
    answered([] { CLoginManager::getInstance().updateLoginToken(false); });
    QCOMPARE(participantRequests(), before + 1);

    // Once the call has stopped the poll, a new token asks for nothing: the
    // last meeting's list is no longer ours to read.
    button.stopParticipantPolling();
    // The spy proves the token really changed, so an unchanged count afterwards means no request
    // was sent, not that no change happened. The 300 ms wait leaves room for a late request.
    QSignalSpy tokens(&CLoginManager::getInstance(), &CLoginManager::sigLoginTokenChanged);
    CLoginManager::getInstance().updateLoginToken(false);
    QTRY_VERIFY(!tokens.isEmpty());
    QTest::qWait(300);
    QCOMPARE(participantRequests(), before + 1);
}

void TestAttendees::avatarsFillEveryRowAndAreAskedOnce()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kBob, true);
    // Bob on a second device: listed twice with one avatar address.
    m_store.joinMeeting(m_store.issueToken(2), "70001", R"({"videoMode": true})");
    // Delays one request for Bob's avatar, so the two later poll replies arrive while that picture
    // is still on its way.
    CFault slow;
    slow.route = "/userFiles/avatar/2.jpg";
    slow.kind = CFault::Kind::Delay;
    slow.value = 600;
    slow.times = 1;
    m_server->addFault(slow);
    // Only targets carrying this session's token as v= are counted, because the server's request
    // log spans the whole run.
    const std::string bobsAvatar = "2.jpg?v=" + CLoginManager::getInstance().getLoginToken().toStdString();
    const auto bobsAvatarRequests = [this, &bobsAvatar] {
        const std::vector<std::string> targets = m_server->requestsTo("/userFiles/avatar/2.jpg");
        return std::count_if(targets.begin(), targets.end(), [&bobsAvatar](const std::string &target) {
            return target.find(bobsAvatar) != std::string::npos;
        });
    };
    CAttendeesButton button(nullptr);
    CAttendessWidgets window(nullptr);
    window.show();
    answered([&button] { button.startParticipantPolling(); });
    // Two Bob rows share one avatar address. Together with the two extra polls, the check below
    // expects a single request for it.
    QCOMPARE(calltoolbar::attendeeNames(window.videoList()), QStringList({"Bob", "Bob"}));
    // Replies while the picture is on its way ask for it no more.
    answered([&button] { button.slot_timeout(); });
    answered([&button] { button.slot_timeout(); });

    QTRY_VERIFY_WITH_TIMEOUT(allAvatarsShown(window.videoList()), kdtest::kStateWaitMs);
    // The audio list holds Dora, so both lists must fill for the test to pass.
    QTRY_VERIFY_WITH_TIMEOUT(allAvatarsShown(window.audioList()), kdtest::kStateWaitMs);
    QCOMPARE(bobsAvatarRequests(), 1);
}

void TestAttendees::meetingPasswordStaysOutOfLog()
{
    QVERIFY(m_store.loadSeed(seed("UCM")));
    joinAs(kdtest::kCarol, true);
    const CLoginManager &login = CLoginManager::getInstance();
    CLogCapture log;
    answered([&login] {
        // The part after '*' is the meeting password that must not appear in the log.
        CUCMApiManager::getInstance()->getParticipants(login.getServerUrl(), login.getLoginToken(), "70001*4711");
    });
    // Checks that the capture recorded something, so the absence check below cannot pass just
    // because nothing was logged.
    QVERIFY(!log.all().isEmpty());
    QVERIFY(!log.contains("4711"));
}

QTEST_MAIN(TestAttendees)
#include "tst_attendees.moc"
