/*
 * Runs the client end to end against a local conference server over real HTTP. Each data row loads
 * a fresh store from kSeed and starts a server on IPv4 or IPv6 loopback. It signs in through the
 * login manager, fetches meetings, users and contacts, dials the seeded meeting, hangs up, signs
 * out and stops the server. The client from initTestCase is shared by all rows and is not reset
 * between them. Every asynchronous step is awaited with a timeout before its results are read.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "clientfixture.h"
#include "models/cucmapimanager.h"

using namespace fixture;
using confserver::CConfServer;
using confserver::CConfStore;
using kd_app::models::CUCMApiManager;

namespace {

// Seeds one organisation, two members with the first shown under a display name, one contact from
// user 1 to user 2, and one ongoing meeting 70001 that both users belong to.
const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"company": 7, "companyShortName": "Testers"})")
                             .member(kdtest::kAlice.shownAs("Alice Ärger"))
                             .member(kdtest::kBob)
                             .contacts(R"({"ownerId": 1, "userId": 2})")
                             .meetings(R"({"id": 1, "numericId": 70001, "name": "Running", "startInMinutes": -5,
                                            "status": "ONGOING", "applicantId": 1, "userIds": [1, 2],
                                            "participants": [{"userId": 2}]})");

} // namespace

// What the program does without any window, over real HTTP: sign in through
// the engine, read meetings, users and contacts, join a meeting, leave it;
// at a server named by an IPv4 or an IPv6 address.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInListJoinLeave_data();
    void signInListJoinLeave();

private:
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestEndToEnd::cleanupTestCase()
{
    // Settles first so that pending engine events finish before the engine manager is released.
    settle(m_control);
    CKDSdkManager::releaseInstance();
}

void TestEndToEnd::signInListJoinLeave_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("server"); // as the user types it
    QTest::addColumn<QString>("serverUrl");
    // Each row gives the listen address, the server as typed, and the expected URL with %1
    // standing for the chosen port. IPv6 gains brackets whether or not they were typed.
    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1"
                          << "http://127.0.0.1:%1";
    QTest::newRow("IPv6") << "::1"
                          << "::1"
                          << "http://[::1]:%1";
    QTest::newRow("IPv6 in brackets") << "::1"
                                      << "[::1]"
                                      << "http://[::1]:%1";
}

void TestEndToEnd::signInListJoinLeave()
{
    QFETCH(QString, listen);
    QFETCH(QString, server);
    QFETCH(QString, serverUrl);
    // A fresh store and server per row, so rows share no server state.
    CConfStore store;
    QString error;
    QVERIFY2(store.loadSeed(kSeed, &error), qPrintable(error));
    CConfServer conference(store);
    // On failure the message reports the server's own start error.
    QVERIFY2(conference.start(listen.toStdString()), conference.startError().c_str());

    CLoginManager &login = CLoginManager::getInstance();
    QSignalSpy avatars(&login, &CLoginManager::sigAvatarDownloadedOk);
    // Signs in over plain HTTP at the server's port with the first seeded member's credentials.
    QVERIFY(login.login(server, false, conference.port(), kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
    QCOMPARE(login.getDisplayName(), QStringLiteral("Alice Ärger"));
    QCOMPARE(login.getServerUrl(), serverUrl.arg(conference.port()));
    // A successful sign-in also downloads the avatar once.
    QTRY_COMPARE_WITH_TIMEOUT(avatars.size(), 1, kdtest::kStateWaitMs);

    CUCMApiManager *rest = CUCMApiManager::getInstance();
    QSignalSpy meetings(rest, &CUCMApiManager::signal_getConferences_succeed);
    QSignalSpy users(rest, &CUCMApiManager::signal_getUsers_succeed);
    QSignalSpy contacts(rest, &CUCMApiManager::signal_getContacts_succeed);
    QSignalSpy restErrors(rest, &CUCMApiManager::signal_ucmapi_error);
    // The three requests run together, and QTRY waits until all three have succeeded.
    rest->getConferences(login.getServerUrl(), login.getLoginToken());
    rest->getUsers(login.getServerUrl(), login.getLoginToken());
    rest->getContacts(login.getServerUrl(), login.getLoginToken());
    QTRY_VERIFY(!meetings.isEmpty() && !users.isEmpty() && !contacts.isEmpty());
    QVERIFY(restErrors.isEmpty());
    QCOMPARE(rest->getConferenceList().size(), 1);
    QCOMPARE(rest->getConferenceList().first().numericId, 70001);
    QCOMPARE(rest->getUserList().size(), 2);
    QCOMPARE(rest->getContactList().size(), 1);
    QCOMPARE(rest->getContactList().first().userId, 2);

    CCallController &calls = CCallController::getInstance();
    QSignalSpy statuses(&calls, &CCallController::sigCallStatusChanged);
    // Dials the meeting's numeric id without a password and passes its name as the peer name
    // shown.
    calls.dialOut(QString::number(rest->getConferenceList().first().numericId), QString(), true,
                  rest->getConferenceList().first().name);
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(calls.getConfNumber(), QStringLiteral("70001"));
    QCOMPARE(calls.getPeerNameOrConfNumber(), QStringLiteral("Running"));
    QVERIFY(CUserConfigUtils::getInstance()->getIsConfRunning());

    QVERIFY(calls.hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    // A dial, its connection and its hang-up produce three status changes in all.
    QCOMPARE(statuses.size(), 3);
    // The joined meeting's number is kept in the history.
    QCOMPARE(CUserConfigUtils::getInstance()->getConfIds(), QStringList{"70001"});

    // logout sets NotLogin at once. settle then lets the engine's sign-out finish before the
    // server stops.
    login.logout();
    QCOMPARE(login.getLoginStatus(), enums::NotLogin);
    settle(m_control);
    conference.stop();
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
