/*
 * Tests the call controller singleton against a scriptable engine. initTestCase starts one client
 * with two accounts and three meetings, and init resets that client before every test function and
 * data row. A test typically signs in or sets a login status, arranges for the next engine
 * operation to fail, then drives the controller or raises engine events through m_control. It then
 * checks the status signals, the engine operations recorded since clearOperations, and the stored
 * number history. settle() follows every injection or raise, so queued engine events reach the
 * controller before any assertion reads its state.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "../engine/clogcapture.h"
#include "alertanswerer.h"
#include "clientfixture.h"
#include "helpers/cgeneralutils.h"

using namespace fixture;
using kd::engine::IAVEventHandler;
using kd::engine::KDCallInfo;
using kd::engine::KDContentInfo;

using Step = std::function<void(kd::sdk::IEngineControl *)>;
// QTest data columns and QFETCH can carry Step only once it is a registered metatype. Without this
// line the addColumn<Step> calls in dialWithoutRegistration_data would not compile.
Q_DECLARE_METATYPE(Step)

namespace {

// Reads the first argument of each recorded sigCallStatusChanged emission as enums::CallStatus and
// turns it into an int, in emission order. Rows can then compare the result directly with a
// QList<int> column.
QList<int> statusesOf(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy) {
        result << int(arguments.first().value<enums::CallStatus>());
    }
    return result;
}

// Queues a connected event on the engine's handler, as onCallPeerConnected when peer is true and
// as onCallConnected otherwise. It then settles, so the controller has handled the event when this
// returns.
void raiseConnected(kd::sdk::IEngineControl *control, const KDCallInfo &info, bool peer)
{
    control->raise([info, peer](IAVEventHandler &handler) {
        // Inside a non-mutable lambda the captured info is const, so the handler receives a local
        // copy instead.
        KDCallInfo copy = info;
        if (peer) {
            handler.onCallPeerConnected(copy);
        } else {
            handler.onCallConnected(copy);
        }
    });
    settle(control);
}

// Builds call info with only the number, password and service call type set and everything else
// default-constructed. The numberHistory rows use types 1 and 2 to show that such calls stay out
// of the history.
KDCallInfo callOf(const std::string &number, const std::string &password = std::string(), int svcCallType = 0)
{
    KDCallInfo info;
    info.conference_number = number;
    info.password = password;
    info.svcCallType = svcCallType;
    return info;
}

} // namespace

// A single client and engine control serve every test. init resets the client before each row, but
// the accounts and meetings added in initTestCase persist across rows.
class TestCallController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void dialWithoutRegistration_data();
    void dialWithoutRegistration();
    void dialConnectHangUp_data();
    void dialConnectHangUp();
    void incomingCall_data();
    void incomingCall();
    void remoteHangUpWithError();
    void guestJoin_data();
    void guestJoin();
    void loginSkippedRegistration_data();
    void loginSkippedRegistration();
    void contentStream_data();
    void contentStream();
    void dialString_data();
    void dialString();
    void numberHistory_data();
    void numberHistory();
    void secretsStayOutOfOurLogs();

private:
    // The temporary directory holds the client's application data for the whole run and is removed
    // when the test object is destroyed.
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
    // True only when provideRingtone created the ringtone file, so cleanup removes a file this run
    // made and leaves a pre-existing one alone.
    bool m_bMadeRingtone = false;
};

// Adds two accounts and three meetings: 1001 and 4004 with passwords, and 2002 with none. The
// later tests dial these numbers.
void TestCallController::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    m_bMadeRingtone = provideRingtone();

    m_control->addAccount(account("alice", "secret", "Alice", 42));
    m_control->addAccount(account("dora", "Pw-7731!", "Dora", 44));

    kd::sdk::KDModelMeeting meeting;
    meeting.number = "1001";
    meeting.name = "Weekly";
    meeting.password = "99";
    m_control->addMeeting(meeting);
    meeting.number = "4004";
    meeting.name = "Board";
    meeting.password = "mt-5150";
    m_control->addMeeting(meeting);
    meeting.number = "2002";
    meeting.name = "Open";
    // The same meeting object is reused for each add, so without this clear the third meeting
    // would inherit the second one's password.
    meeting.password.clear();
    m_control->addMeeting(meeting);
}

void TestCallController::cleanupTestCase()
{
    if (m_bMadeRingtone) {
        // Removes the ringtone only when this run created it.
        QFile::remove(CCallController::getRingtonePath());
    }
}

void TestCallController::init()
{
    resetClient(m_control);
}

void TestCallController::dialWithoutRegistration_data()
{
    // Each row breaks registration in a different way: one injects a failed account registration
    // state, the other makes the next registration query fail.
    QTest::addColumn<Step>("breakRegistration");
    QTest::newRow("registration lost") << Step([](kd::sdk::IEngineControl *control) {
        control->injectRegistrationState(kd::engine::KD_CALL_TYPE_ACCOUNT, kd::engine::KD_REGISTER_FAILED);
    });
    QTest::newRow("registration query fails") << Step(
        [](kd::sdk::IEngineControl *control) { control->failNext("getRegisterInfo", kd::sdk::KD_ERR_GENERIC); });
}

// Signed in but not registered: the user is told, and nothing rings or dials.
void TestCallController::dialWithoutRegistration()
{
    QFETCH(Step, breakRegistration);
    QVERIFY(signInAs(m_control, "alice", "secret"));
    // The break is applied and settled before clearOperations, so only the operations dialOut
    // itself causes are checked afterwards.
    breakRegistration(m_control);
    settle(m_control);
    m_control->clearOperations();
    CCallController &calls = CCallController::getInstance();
    QSignalSpy statuses(&calls, &CCallController::sigCallStatusChanged);

    // Answers whichever alert dialOut raises with Yes and records its text for the comparison
    // below.
    CAlertAnswerer answerer(QMessageBox::Yes);
    calls.dialOut("1001", "99", true, "Weekly");

    QCOMPARE(answerer.texts(), QStringList{"Not registered to the video service, please try to log in again."});
    QVERIFY(statuses.isEmpty());
    QCOMPARE(calls.getCallStatus(), enums::Idle);
    // A refused dial neither reaches the engine nor starts the ringback tone, and it leaves no
    // conference number behind.
    QVERIFY(operationsNamed(m_control, "dialOut").isEmpty());
    QVERIFY(operationsNamed(m_control, "startAudioPlay").isEmpty());
    QVERIFY(calls.getConfNumber().isEmpty());
}

void TestCallController::dialConnectHangUp_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("engineFailure");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("history");

    // A successful dial moves through Dialing to Connected. A refused one goes from Dialing
    // straight to Ended.
    const QList<int> connected{enums::Dialing, enums::Connected};
    const QList<int> refused{enums::Dialing, enums::Ended};
    QTest::newRow("signed in") << true << "1001"
                               << "99" << 0 << connected << QStringList{"1001"};
    // An anonymous session dials without the registration query, so getRegisterInfo is expected
    // zero times for this row.
    QTest::newRow("login skipped, no check") << false << "2002" << QString() << 0 << connected << QStringList{"2002"};
    // The engine fails dialOut with a busy code, so the status is already Ended before settle and
    // the number stays out of the history.
    QTest::newRow("engine refuses") << true << "1001"
                                    << "99" << int(kd::sdk::KD_ERR_BUSY) << refused << QStringList();
    // A number the meeting refused a password for was still tried: the user
    // comes back to it with the right one.
    QTest::newRow("wrong meeting password") << true << "1001"
                                            << "11" << 0 << refused << QStringList{"1001"};
    // The engine accepts the dial but the call ends, and an unknown number is not stored.
    QTest::newRow("no such meeting") << true << "9999" << QString() << 0 << refused << QStringList();
}

void TestCallController::dialConnectHangUp()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, engineFailure);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, history);

    CCallController &calls = CCallController::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    if (signedIn) {
        QVERIFY(signInAs(m_control, "alice", "secret"));
    } else {
        // Sets the anonymous status directly instead of signing in, standing for a skipped login.
        CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    }
    // Clears the recorded operations so the counts below cover only this dial.
    m_control->clearOperations();
    if (engineFailure != 0) {
        m_control->failNext("dialOut", engineFailure);
    }
    QSignalSpy changes(&calls, &CCallController::sigCallStatusChanged);

    calls.dialOut(number, password, true, "Peer");
    // Before any event is delivered the status is Dialing, unless the engine refused
    // synchronously, in which case it is already Ended.
    QCOMPARE(calls.getCallStatus(), engineFailure ? enums::Ended : enums::Dialing);
    // The ringback tone starts exactly once, even for a dial the engine refuses.
    QVERIFY(operationsNamed(m_control, "startAudioPlay").size() == 1);
    QCOMPARE(operationsNamed(m_control, "getRegisterInfo").size(), signedIn ? 1 : 0);
    // The engine receives the number exactly as given, not the composed string with the password.
    QCOMPARE(operationsNamed(m_control, "dialOut"), QStringList{"dialOut(" + number + ",1)"});
    settle(m_control);

    // After settle, every status change the engine's events caused has been emitted, in order.
    QCOMPARE(statusesOf(changes), statuses);
    QCOMPARE(config.getConfIds(), history);
    // The tone stops once the call is answered or over.
    QVERIFY(!CKDSdkManager::getInstance()->isAudioPlaying());
    // Rows that never connect stop here: they must leave no conference marked as running.
    if (statuses.last() != enums::Connected) {
        QVERIFY(!config.getIsConfRunning());
        return;
    }
    // The conference number is the composed dial string. For 1001 with password 99 that is
    // "1001*99", as the dialString rows show.
    QCOMPARE(calls.getConfNumber(), CCallController::composeDialString(number, password));
    QCOMPARE(calls.getPeerNameOrConfNumber(), QStringLiteral("Peer"));
    QVERIFY(config.getIsConfRunning());
    QCOMPARE(config.getConfId(), number);

    // Hanging up only asks; the call is over when the engine says so.
    QVERIFY(calls.hangUp());
    // hangUp returns true but leaves the status unchanged; Ended arrives only when settle delivers
    // the engine's end event.
    QCOMPARE(calls.getCallStatus(), enums::Connected);
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::Ended);
    QVERIFY(!config.getIsConfRunning());
    QVERIFY(config.getConfId().isEmpty());
}

void TestCallController::incomingCall_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QList<int>>("statuses");
    QTest::newRow("accepted") << true << QList<int>{enums::ConfIncoming, enums::Connected};
    QTest::newRow("declined") << false << QList<int>{enums::ConfIncoming, enums::Ended};
}

void TestCallController::incomingCall()
{
    QFETCH(bool, accept);
    QFETCH(QList<int>, statuses);

    CCallController &calls = CCallController::getInstance();
    QVERIFY(signInAs(m_control, "alice", "secret"));
    QSignalSpy changes(&calls, &CCallController::sigCallStatusChanged);

    // Injects an incoming call with a peer name and number 3003, then settles so the controller
    // has taken it.
    m_control->injectIncomingCall("Carol", "3003", false);
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::ConfIncoming);
    // The ringtone plays while the call is ringing.
    QVERIFY(CKDSdkManager::getInstance()->isAudioPlaying());
    QCOMPARE(calls.getCallInfo().peer, std::string("Carol"));

    // Accepting and declining both only ask the engine, and the status stays ConfIncoming until
    // settle delivers the outcome.
    QVERIFY(accept ? calls.acceptCall(true) : calls.declineCall());
    QCOMPARE(calls.getCallStatus(), enums::ConfIncoming);
    settle(m_control);

    QCOMPARE(statusesOf(changes), statuses);
    QVERIFY(!CKDSdkManager::getInstance()->isAudioPlaying());
    if (accept) {
        // An answered point-to-point call is of the second kind and stays out of the history.
        QCOMPARE(calls.getCallTypes(), 2);
        QCOMPARE(calls.getConfNumber(), QStringLiteral("3003"));
        QVERIFY(CUserConfigUtils::getInstance()->getConfIds().isEmpty());
    }
}

void TestCallController::remoteHangUpWithError()
{
    CCallController &calls = CCallController::getInstance();
    QVERIFY(signInAs(m_control, "alice", "secret"));
    // Dials the open meeting, which has no password, and settles until the engine reports it
    // connected.
    calls.dialOut("2002", QString(), false, QString());
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::Connected);
    // The spy is created after the call connects, so it counts only the end caused by the remote
    // hang-up.
    QSignalSpy ends(CKDSdkManager::getInstance(), &CKDSdkManager::eventCallEnd);

    const int hostEndedMeeting = 100;
    // Injects a remote hang-up carrying error code 100. The assertions below show that the code
    // reaches eventCallEnd's call info unchanged.
    m_control->injectRemoteHangUp(hostEndedMeeting);
    settle(m_control);

    QCOMPARE(calls.getCallStatus(), enums::Ended);
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().first().value<KDCallInfo>().err.code, hostEndedMeeting);
    // A call ended by the far side does not end the sign-in.
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::LoggedIn);
}

void TestCallController::guestJoin_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("registeredName");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("server");  // as the guest typed it
    QTest::addColumn<QString>("dialled"); // after the "@"
    QTest::newRow("named guest") << "Gäst"
                                 << "Gäst" << true << "conf.parvela.test"
                                 << "conf.parvela.test";
    // Without a display name, the guest registers under the machine's local IP address.
    QTest::newRow("no name: the local address")
        << QString() << kd_app::helpers::CGeneralUtils::getLocalIpAddress() << false << "conf.parvela.test"
        << "conf.parvela.test";
    // Bare, the address's last group would read as a port.
    QTest::newRow("an IPv6 server") << "Gäst"
                                    << "Gäst" << true << "2001:db8::7"
                                    << "[2001:db8::7]";
    // A bracketed address with a port is dialled exactly as typed.
    QTest::newRow("an IPv6 server and its port") << "Gäst"
                                                 << "Gäst" << true << "[2001:db8::7]:8443"
                                                 << "[2001:db8::7]:8443";
}

void TestCallController::guestJoin()
{
    QFETCH(QString, displayName);
    QFETCH(QString, registeredName);
    QFETCH(bool, https);
    QFETCH(QString, server);
    QFETCH(QString, dialled);

    CCallController &calls = CCallController::getInstance();
    CLoginManager &login = CLoginManager::getInstance();
    // The device serial is read up front because the guest registration expects it as its third
    // field.
    const QString deviceSn = CUserConfigUtils::getInstance()->getDeviceSn();
    // Stores the https choice that the guest join must follow when it calls enableSecure.
    CUserConfigUtils::getInstance()->setUseHttps(https);
    m_control->clearOperations();

    // anonymousJoinConf synchronously sets AnonymousLoggingIn, registers with an empty server, the
    // name and the device serial over TLS, and dials number@server.
    calls.anonymousJoinConf(server, "1001", displayName, "99");

    QCOMPARE(login.getLoginStatus(), enums::AnonymousLoggingIn);
    const QStringList registrations = operationsNamed(m_control, "registerSIPServer");
    QCOMPARE(registrations, QStringList{"registerSIPServer(," + registeredName + "," + deviceSn + ",TLS)"});
    // A guest join never asks for registration info, unlike a signed-in dial.
    QVERIFY(operationsNamed(m_control, "getRegisterInfo").isEmpty());
    // The guest's server is reached the way the saved choice says, not the
    // way a sign-in of earlier (or the engine's default) left it.
    QCOMPARE(operationsNamed(m_control, "enableSecure"), QStringList{https ? "enableSecure(1)" : "enableSecure(0)"});
    QCOMPARE(operationsNamed(m_control, "dialOut"), QStringList{"dialOut(1001@" + dialled + ",1)"});
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::Connected);
    // The password is placed before the "@": "1001", "99" and server S give "1001*99@S", while the
    // pure number and the password are kept apart.
    QCOMPARE(calls.getConfNumber(), "1001*99@" + dialled);
    QCOMPARE(calls.getPureConfNumber(), QStringLiteral("1001"));
    QCOMPARE(calls.getConfPassword(), QStringLiteral("99"));
    // The history keeps number@server and never the password.
    QCOMPARE(CUserConfigUtils::getInstance()->getConfIds(), QStringList{"1001@" + dialled});
    QCOMPARE(CUserConfigUtils::getInstance()->getConfId(), "1001@" + dialled);

    QVERIFY(calls.hangUp());
    settle(m_control);
    // After the guest's call ends, the guest session ends too, and the progress page is JoinConf.
    QCOMPARE(login.getLoginStatus(), enums::NotLogin);
    QCOMPARE(login.getLoginProgress(), enums::JoinConf);
}

void TestCallController::loginSkippedRegistration_data()
{
    QTest::addColumn<bool>("enableRegistration");
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("expected");

    // With registration enabled the client registers at the proxy, using the screen name, or the
    // authentication user name when that is empty, with the authentication user name as the user
    // field.
    QTest::newRow("own server") << true << "Desk Ö"
                                << "registerSIPServer(proxy.test,Desk Ö,sipuser,UDP)";
    QTest::newRow("own server, no name") << true << QString() << "registerSIPServer(proxy.test,sipuser,sipuser,UDP)";
    // Without registration the server field is empty, the name is the screen name or else the
    // local IP address, and the user field is the device serial that replaces %1.
    QTest::newRow("no server") << false << "Desk"
                               << "registerSIPServer(,Desk,%1,UDP)";
    QTest::newRow("no server, no name") << false << QString()
                                        << "registerSIPServer(," + kd_app::helpers::CGeneralUtils::getLocalIpAddress() +
                                               ",%1,UDP)";
}

void TestCallController::loginSkippedRegistration()
{
    QFETCH(bool, enableRegistration);
    QFETCH(QString, screenName);
    QFETCH(QString, expected);

    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    config.setEnableRegistration(enableRegistration);
    config.setScreenName(screenName);
    config.setTransportProtocol("UDP");
    config.setProxyServerAddress("proxy.test");
    config.setAuthenticationUserName("sipuser");
    config.setAuthenticationPassword("sippass");

    // whenLoginSkipped records its registration synchronously, so the operation can be checked
    // before any settle.
    CCallController::getInstance().whenLoginSkipped();
    QCOMPARE(operationsNamed(m_control, "registerSIPServer"),
             QStringList{QString(expected).replace("%1", config.getDeviceSn())});
    // Settling lets the registration complete, which is what makes the second call below
    // unregister first.
    settle(m_control);

    // Registered now, so the next registration starts by leaving this one.
    m_control->clearOperations();
    // A second skipped login starts by leaving the current registration, exactly once.
    CCallController::getInstance().whenLoginSkipped();
    QCOMPARE(operationsNamed(m_control, "unregisterSIPServer").size(), 1);
}

void TestCallController::contentStream_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");

    // Receiving (dir 1) content of type 2 gives status 1 and a whiteboard (type 3) gives 2.
    // Sending (dir 0) gives 3 and 4 for the same types. Type 1 leaves the status as it was, and
    // disabled content gives 0.
    QTest::newRow("receiving content") << true << 1 << 2 << 1;
    QTest::newRow("receiving whiteboard") << true << 1 << 3 << 2;
    QTest::newRow("sending content") << true << 0 << 2 << 3;
    QTest::newRow("sending whiteboard") << true << 0 << 3 << 4;
    QTest::newRow("other kind changes nothing") << true << 1 << 1 << 4;
    QTest::newRow("stopped") << false << 0 << 3 << 0;
}

// Runs as one sequence: each row starts from the state the row before left
// (the first from a connected call, status 4 is set before "other kind").
void TestCallController::contentStream()
{
    QFETCH(bool, enabled);
    QFETCH(int, dir);
    QFETCH(int, type);
    QFETCH(int, status);

    CCallController &calls = CCallController::getInstance();
    // A connected event resets the content status to 0, so each row starts from a fresh call.
    raiseConnected(m_control, callOf("2002"), false);
    // Only the "other kind" row starts from status 4. That is the only way to see that type 1
    // keeps a non-zero status unchanged.
    const int before = QByteArray(QTest::currentDataTag()) == "other kind changes nothing" ? 4 : 0;
    // Sets the starting status with a sender, so the signal below can show that previousStatus is
    // taken from it.
    calls.setContentStreamStatus(before, "me", 7);
    // The spy is created after the starting status is set, so it records only the change the
    // content event causes.
    QSignalSpy changes(&calls, &CCallController::sigContentStreamStatusChanged);

    KDContentInfo content;
    content.enabled = enabled;
    content.dir = dir;
    content.type = type;
    content.senderName = "Carol";
    content.senderDeviceId = 77;
    // Raises the content event with a copy, for the same const-capture reason as in
    // raiseConnected.
    m_control->raise([content](IAVEventHandler &handler) {
        KDContentInfo copy = content;
        handler.onContent(copy);
    });
    settle(m_control);

    QCOMPARE(calls.getContentStreamStatus(), status);
    // When the status does not change, no signal is emitted at all.
    if (status == before) {
        QVERIFY(changes.isEmpty());
        return;
    }
    QCOMPARE(changes.size(), 1);
    const auto info = changes.first().first().value<kd_app::structs::CContentStreamInfo>();
    QCOMPARE(info.previousStatus, before);
    QCOMPARE(info.currentStatus, status);
    // Stopped content reports an empty sender name and a device id of 0, not the event's sender
    // fields.
    QCOMPARE(info.senderName, std::string(enabled ? "Carol" : ""));
    QCOMPARE(info.senderDeviceId, enabled ? quint64(77) : quint64(0));

    // A connected event starts every call without content.
    raiseConnected(m_control, callOf("2002"), true);
    QCOMPARE(calls.getContentStreamStatus(), 0);
}

void TestCallController::dialString_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dialString");
    QTest::addColumn<QString>("pureNumber");
    QTest::addColumn<QString>("confPassword");

    QTest::newRow("number only") << "1234" << QString() << "1234"
                                 << "1234" << QString();
    // The password follows a "*": "1234" and "99" give "1234*99".
    QTest::newRow("password appended") << "1234"
                                       << "99"
                                       << "1234*99"
                                       << "1234"
                                       << "99";
    // The password is inserted before the server part: "1234@srv" and "99" give "1234*99@srv".
    QTest::newRow("password before the server") << "1234@srv"
                                                << "99"
                                                << "1234*99@srv"
                                                << "1234"
                                                << "99";
    // The insertion happens at the first "@": "1@a@b" with "9" gives "1*9@a@b". Read back, the
    // pure number is "1" and the password is "9@a", the text between "*" and the last "@".
    QTest::newRow("first @ of several") << "1@a@b"
                                        << "9"
                                        << "1*9@a@b"
                                        << "1"
                                        << "9@a";
    QTest::newRow("server, no password") << "1234@srv" << QString() << "1234@srv"
                                         << "1234" << QString();
}

void TestCallController::dialString()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(QString, dialString);
    QFETCH(QString, pureNumber);
    QFETCH(QString, confPassword);

    CCallController &calls = CCallController::getInstance();
    // The direct spy checks that the number is emitted exactly once, synchronously inside dialOut.
    QSignalSpy numbers(&calls, &CCallController::sigConfNumberChanged);
    // Windows may take the number on a later turn of the event loop.
    QString queued;
    QObject receiver;
    connect(
        &calls, &CCallController::sigConfNumberChanged, &receiver, [&queued](const QString &n) { queued = n; },
        Qt::QueuedConnection);
    // The dial is refused, so the call ends at once and this test needs no hang-up or settle.
    m_control->failNext("dialOut", kd::sdk::KD_ERR_GENERIC);

    calls.dialOut(number, password, false, QString());

    QCOMPARE(calls.getConfNumber(), dialString);
    QCOMPARE(calls.getPureConfNumber(), pureNumber);
    QCOMPARE(calls.getConfPassword(), confPassword);
    QCOMPARE(numbers.size(), 1);
    QCOMPARE(numbers.first().first().toString(), dialString);
    QCOMPARE(calls.getCallStatus(), enums::Ended);
    // With no peer name given, the dial string stands in as the shown name.
    QCOMPARE(calls.getPeerNameOrConfNumber(), dialString);
    // The queued receiver gets the same string only after the event loop turns, which is why QTRY
    // is needed here.
    QTRY_COMPARE(queued, dialString);
}

void TestCallController::numberHistory_data()
{
    QTest::addColumn<QString>("dialled");
    QTest::addColumn<QList<KDCallInfo>>("events");
    QTest::addColumn<QStringList>("confNumbers");
    QTest::addColumn<QStringList>("history");

    // An event with number 1234 and password 99 sets the conference number to "1234*99", but only
    // "1234" enters the history.
    QTest::newRow("password never stored")
        << "000" << QList<KDCallInfo>{callOf("1234", "99")} << QStringList{"1234*99"} << QStringList{"1234"};
    // An event matching the dialled "1234*99@srv" keeps the dialled string, server included, and
    // the history stores "1234@srv".
    QTest::newRow("dialled number kept on connect") << "1234*99@srv" << QList<KDCallInfo>{callOf("1234", "99")}
                                                    << QStringList{"1234*99@srv"} << QStringList{"1234@srv"};
    QTest::newRow("other number replaces")
        << "1234*99@srv" << QList<KDCallInfo>{callOf("5678")} << QStringList{"5678"} << QStringList{"5678"};
    // The history is newest first, a repeat moves to the front, and only five entries are kept.
    // The steps are [1], [2,1], [3,2,1], [2,3,1], [4,2,3,1], [5,4,2,3,1], and finally [6,5,4,2,3],
    // where 1 drops off.
    QTest::newRow("five newest, no repeats")
        << "000"
        << QList<KDCallInfo>{callOf("1"), callOf("2"), callOf("3"), callOf("2"), callOf("4"), callOf("5"), callOf("6")}
        << QStringList{"1", "2", "3", "2", "4", "5", "6"} << QStringList{"6", "5", "4", "2", "3"};
    // An empty number is a prefix of every stored one, so it keeps that one.
    QTest::newRow("blank and unknown skipped")
        << "000" << QList<KDCallInfo>{callOf("7"), callOf(" "), callOf("unknown@x"), callOf("")}
        << QStringList{"7", " ", "unknown@x", "unknown@x"} << QStringList{"7"};
    // Calls of service type 1 or 2 update the conference number but are never saved.
    QTest::newRow("audio conference not saved")
        << "000" << QList<KDCallInfo>{callOf("8", "", 1), callOf("9", "", 2)} << QStringList{"8", "9"} << QStringList();
}

void TestCallController::numberHistory()
{
    QFETCH(QString, dialled);
    QFETCH(QList<KDCallInfo>, events);
    QFETCH(QStringList, confNumbers);
    QFETCH(QStringList, history);

    CCallController &calls = CCallController::getInstance();
    // A refused dial sets the number the events start from.
    m_control->failNext("dialOut", kd::sdk::KD_ERR_GENERIC);
    // The refused dial leaves the dialled string as the starting conference number without leaving
    // a call in progress.
    calls.dialOut(dialled, false, QString());
    QStringList seen;
    for (const KDCallInfo &event : events) {
        // Each event is delivered as a connected call before the number it left is read.
        raiseConnected(m_control, event, false);
        seen << calls.getConfNumber();
    }
    QCOMPARE(seen, confNumbers);
    QCOMPARE(CUserConfigUtils::getInstance()->getConfIds(), history);
}

// Meeting passwords, account passwords and tokens are secrets: the login
// manager's and the call controller's log lines show none of them whole.
void TestCallController::secretsStayOutOfOurLogs()
{
    // Captures every log line from here on, including the sign-in, token refresh and dial below.
    CLogCapture log;
    CCallController &calls = CCallController::getInstance();
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(signInAs(m_control, "dora", "Pw-7731!"));
    // Refreshes the token so that its logging is among the captured lines.
    login.updateLoginToken(false);
    calls.dialOut("4004@conf.parvela.test", "mt-5150", true, QString());
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::Connected);
    const QString token = QString::fromStdString(login.getLoginUserInfo().token);
    QVERIFY(!token.isEmpty());

    // Keeps only the lines whose category names the call controller or the login manager.
    const QStringList ours = log.all().filter(QRegularExpression("^kd_app::models::(CCallController|CLoginManager)::"));
    // Exactly one requestAcsInfo line must be captured, which proves the filter matches something.
    // Without it, the secret checks below would pass on an empty list.
    QVERIFY(ours.filter("requestAcsInfo:").size() == 1);
    // Each account password, meeting password and token must be absent from every kept line, and a
    // failure prints the lines that contain it.
    for (const QString &secret : {QStringLiteral("Pw-7731!"), QStringLiteral("mt-5150"), token}) {
        QVERIFY2(ours.filter(secret).isEmpty(), qPrintable(ours.filter(secret).join('\n')));
    }
}

QTEST_MAIN(TestCallController)
#include "tst_callcontroller.moc"
