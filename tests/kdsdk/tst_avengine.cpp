/*
 * Tests of CKDSdkManager against the model engine, which each test steers through IEngineControl.
 * The areas covered are sign-in, calls and wait queues, video windows and their render statistics,
 * name captions, content, sound files, settings, logs, passwords, devices, diagnostics and engine
 * release. init makes a manager instance, sets event latency to zero and seeds the model with
 * Ann's server and account, a locked account and three meetings; cleanup releases that instance
 * after every test. Events reach the manager asynchronously, so most tests attach QSignalSpy or
 * lambdas before acting and then poll with QTRY_* up to kdtest::kStateWaitMs. The last two tests
 * build bare engines with createAVEngine to time and order events without the manager.
 */
#include <atomic>
#include <mutex>
#include <vector>

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtConcurrent>
#include <QtTest>

#include "statewait.h"
#include "../engine/clogcapture.h"
#include "annfixture.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"
#include "wavfile.h"

using namespace kd::engine;
using kd_app::models::CKDSdkManager;

namespace {

// Fill colour of every test window. A pixel still equal to it is read as one the engine has not
// painted, or has cleared again.
const QColor kBackground(1, 2, 3);

// A shown 280x160 window filled with kBackground. The caller owns it, and destroying it is how a
// test makes a window go away.
std::unique_ptr<QWidget> videoWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(280, 160);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kBackground);
    window->setPalette(palette);
    window->show();
    // Forces a native handle to exist; the engine is given the window only as this integer handle.
    window->winId();
    return window;
}

// Renders the whole widget afresh on every call, so a read polled inside QTRY_* sees each new
// frame rather than a stale one.
QColor pixel(QWidget &window, int x, int y)
{
    return window.grab().toImage().pixelColor(x, y);
}

// Frames painted into the window since it got its stream; -1 while the
// engine paints nothing into it.
qint64 framesIn(const kd::sdk::IEngineControl &control, const QWidget &window)
{
    // Matches the per-window entries by native handle instead of reading the stream's entry,
    // because one stream may paint several windows at once.
    for (const kd::sdk::KDRenderStats &entry : control.renderWindowStats()) {
        if (entry.window == uint64_t(window.winId())) {
            return qint64(entry.framesPainted);
        }
    }
    return -1;
}

// What the stream's latest frame in the window drew as text; empty before
// its first frame there.
QStringList captionsIn(const kd::sdk::IEngineControl &control, int stream, const QWidget &window)
{
    // The stream's own entry describes only the window it was given last. When that entry names
    // another window, or no frame has been painted yet, its captions are not this window's, so the
    // list stays empty.
    const kd::sdk::KDRenderStats entry = control.renderStats().at(size_t(stream));
    QStringList captions;
    if (entry.window != uint64_t(window.winId()) || entry.framesPainted == 0) {
        return captions;
    }
    for (const std::string &caption : entry.captions) {
        captions << QString::fromStdString(caption);
    }
    return captions;
}

// The local picture's first bar, white for the first camera.
bool showsFirstBar(QWidget &window)
{
    // At 280 pixels wide, x = 280/14 = 20, the middle of the first of seven 40-pixel bars; y is
    // mid-height.
    return pixel(window, window.width() / 14, window.height() / 2) == QColor(Qt::white);
}

} // namespace

// Every private slot is a Qt Test case, with init and cleanup run around each one and _data slots
// feeding rows to their namesakes. The two private helpers wrap the fixture's boolean results in
// QVERIFY; a failure there marks the test failed but returns only from the helper.
class TestAVEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void featureFailureIsAnEvent();
    void delayedOperationHoldsItsCaller();
    void dialOut_data();
    void dialOut();
    void incomingCalls_data();
    void incomingCalls();
    void unansweredCallRingsOut();
    void connectedCallIsRated();
    void waitQueueCountsDownThenConnects();
    void hangUpWhileWaitingNeverConnects();
    void videoWindowsShowTheirStreams();
    void renderStatisticsFollowTheWindows();
    void localVideoPaintsEveryWindowItWasGiven();
    void videoTicksOnlyWhileShown();
    void namesAreDrawnSafely_data();
    void namesAreDrawnSafely();
    void contentEvents_data();
    void contentEvents();
    void clientFramesAreCheckedAndCopied();
    void soundPlaysForTheFileLength();
    void settingsPersist();
    void logFilesRotate();
    void logLinesCannotBeForged();
    void passwords();
    void avatarIsWrittenBeforeItsEvent();
    void feedbackProgress_data();
    void feedbackProgress();
    void devicesHotPlug();
    void diagnosticsDescribeTheState();
    void contentSourcesAndBitmaps();
    void addedContentSources();
    void modelFromJsonFile_data();
    void modelFromJsonFile();
    void hostMuteHoldsUntilLifted();
    void noEventAfterRelease_data();
    void noEventAfterRelease();
    void eventsWaitForNothingAsShipped();

private:
    // Signs in as Ann through annfixture and fails the current test if no registration event
    // arrives.
    void signInAnn();
    void connectCall(const char *number);

    // Taken in init right after initInstance. Tests that recreate the instance call
    // currentEngineControl() again instead of trusting this pointer.
    kd::sdk::IEngineControl *m_control = nullptr;
    // Singleton pointer, reassigned by every test that releases and re-creates the instance; the
    // old pointer is not used after release.
    CKDSdkManager *m_manager = nullptr;
    // One temporary folder for the whole run, shared by all tests and rows. Each test uses its own
    // names inside it, and feedbackProgress deletes its archive first because of this.
    QTemporaryDir m_dir;
};

void TestAVEngine::init()
{
    // A new manager instance for each test; cleanup releases it again.
    CKDSdkManager::initInstance();
    m_manager = CKDSdkManager::getInstance();
    m_control = kd::sdk::currentEngineControl();
    QVERIFY(m_control);
    // Zero latency delivers events as soon as the engine's thread handles them. dialOut and
    // noEventAfterRelease raise it on purpose.
    m_control->setEventLatency(0);
    annfixture::addServerAndAnn(m_control);
    // Ben exists only to be refused: the "locked account" row of signIn expects
    // KD_SERVER_ERROR_ACCOUNT_LOCKED for him.
    kd::sdk::KDModelAccount ben;
    ben.username = "ben";
    ben.password = "Ben-pass1";
    ben.accountState = "locked";
    m_control->addAccount(ben);
    // Meeting 4001 needs the password "pw", so it is dialled as "4001*pw". Its three participants
    // are the three tiles renderStatisticsFollowTheWindows counts, and ann is listed as its host.
    kd::sdk::KDModelMeeting board;
    board.number = "4001";
    board.name = "Board";
    board.password = "pw";
    board.participants = {"Bob", "Cleo", "Dan"};
    board.hosts = {"ann"};
    m_control->addMeeting(board);
    // Content-locked: contentEvents expects a share attempted in 4002 to report status 3 instead
    // of starting.
    kd::sdk::KDModelMeeting locked;
    locked.number = "4002";
    locked.name = "Town hall";
    locked.contentLocked = true;
    m_control->addMeeting(locked);
    // A wait queue of 2: a dial to 4003 reports queue positions 2, then 1, then connects.
    kd::sdk::KDModelMeeting queued;
    queued.number = "4003";
    queued.name = "Help desk";
    queued.waitQueue = 2;
    m_control->addMeeting(queued);
}

void TestAVEngine::unansweredCallRingsOut()
{
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    // A 200 ms ring timeout lets the unanswered call end by itself, and that end carries error
    // code 0 rather than a failure.
    m_control->setRingTimeout(200);
    m_control->injectIncomingCall("Eve", "5005", false);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(ended.at(0).at(0).value<KDCallInfo>().err.code, 0);
    // The engine is free for the next call; an answered one never rings out.
    m_control->injectIncomingCall("Eve", "5005", false);
    // Polled until the engine has handled the second injected call, so acceptCall finds it
    // ringing.
    QTRY_VERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));
    QVERIFY(m_manager->acceptCall(true));
    // 400 ms is twice the ring timeout; an answered call still subject to it would have ended by
    // now.
    QTest::qWait(400);
    QCOMPARE(ended.count(), 1);
    QVERIFY(m_manager->hangUp());
    // Only our own hang-up ends the answered call, as the second end event.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kdtest::kStateWaitMs);
}

void TestAVEngine::connectedCallIsRated()
{
    QSignalSpy ratings(m_manager, &CKDSdkManager::eventNetworkQuality);
    // A 100 ms period gives the first three ratings (one at connect, then periodic ones) within a
    // few hundred milliseconds.
    m_control->setNetworkRatingPeriod(100);
    connectCall("4002");
    // At the connect, then every period: the model's best rating.
    QTRY_VERIFY_WITH_TIMEOUT(ratings.count() >= 3, kdtest::kStateWaitMs);
    QCOMPARE(ratings.first().first().toFloat(), 5.0f);
    // An injected quality replaces the rating from then on. Waiting for three more ratings makes
    // sure the last one was produced after the injection.
    m_control->injectNetworkQuality(2.0f);
    const int before = ratings.count();
    QTRY_VERIFY_WITH_TIMEOUT(ratings.count() >= before + 3, kdtest::kStateWaitMs);
    QCOMPARE(ratings.last().first().toFloat(), 2.0f);
    // No rating once the call is over.
    QVERIFY(m_manager->hangUp());
    // The engine must be idle after the hang-up before the counts are taken.
    QVERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));
    // What was on its way when the call ended has arrived.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Counted after posted signals from before the end have been delivered, so any later rating
    // would be one raised after the call.
    const int after = ratings.count();
    // Three periods of waiting with no new rating show the periodic rating has stopped.
    QTest::qWait(300);
    QCOMPARE(ratings.count(), after);
}

void TestAVEngine::waitQueueCountsDownThenConnects()
{
    // The events in the order they came: a busy machine may take them in one go.
    QStringList events;
    // Lambdas append to a local list captured by reference. A single list keeps the order across
    // two different signals, which separate spies cannot show; the connections are dropped before
    // the list goes out of scope.
    connect(m_manager, &CKDSdkManager::eventWaitQueue, this,
            [&events](int size) { events << QStringLiteral("wait %1").arg(size); });
    connect(m_manager, &CKDSdkManager::eventCallConnected, this, [&events] { events << QStringLiteral("connected"); });
    QVERIFY(m_manager->dialOut("4003", true));
    // Waits only for "connected"; the comparison that follows checks the whole sequence.
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("connected"), kdtest::kStateWaitMs);
    QCOMPARE(events, QStringList({"wait 2", "wait 1", "connected"}));
    // Drops every connection from the manager to this test object, including both lambdas.
    m_manager->disconnect(this);
}

void TestAVEngine::hangUpWhileWaitingNeverConnects()
{
    // Both spies exist before the dial, so even a fast first queue event is counted.
    QSignalSpy waiting(m_manager, &CKDSdkManager::eventWaitQueue);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut("4003", true));
    // Hangs up once queue position 2 is reported, before the queue counts down.
    QTRY_COMPARE_WITH_TIMEOUT(waiting.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->hangUp());
    // 2.5 s with no connect and no second queue event shows that the abandoned wait was stopped,
    // not merely hidden.
    QTest::qWait(2500);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(waiting.count(), 1);
    // The next call is not disturbed by the abandoned wait.
    connectCall("4002");
}

void TestAVEngine::cleanup()
{
    // Releases the singleton after each test; the next init starts from a new instance.
    CKDSdkManager::releaseInstance();
}

void TestAVEngine::signInAnn()
{
    // QVERIFY here fails the current test but returns only from this helper, so the calling test
    // goes on.
    QVERIFY(annfixture::signInAnn(m_manager));
}

void TestAVEngine::connectCall(const char *number)
{
    QVERIFY(annfixture::connectCall(m_manager, number));
}

void TestAVEngine::signIn_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    // A result code that failNext makes avlogin return at once; 0 leaves the outcome to the model.
    QTest::addColumn<int>("forced");
    // type and code are what the single eventError must carry; code 0 marks the success row, which
    // expects no error.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");

    using namespace kd::sdk;
    const QByteArray server = "conf.example";
    QTest::newRow("success") << server << QByteArray("ann") << QByteArray("Ann-pass1") << 0 << 0 << 0;
    // The model refuses as the server does: its code, in the server's type.
    QTest::newRow("wrong password") << server << QByteArray("ann") << QByteArray("nope") << 0
                                    << int(KD_ERROR_TYPE_SERVER) << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("unknown account") << server << QByteArray("zed") << QByteArray("Ann-pass1") << 0
                                     << int(KD_ERROR_TYPE_SERVER) << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("locked account") << server << QByteArray("ben") << QByteArray("Ben-pass1") << 0
                                    << int(KD_ERROR_TYPE_SERVER) << int(KD_SERVER_ERROR_ACCOUNT_LOCKED);
    QTest::newRow("unreachable server") << QByteArray("other.example") << QByteArray("ann") << QByteArray("Ann-pass1")
                                        << 0 << int(KD_ERROR_TYPE_ENGINE) << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE);
    // failNext makes avlogin itself return false, yet the refusal still arrives as an eventError
    // with the engine's NOT_INITIALIZED code.
    QTest::newRow("refused at once") << server << QByteArray("ann") << QByteArray("Ann-pass1")
                                     << int(KD_ERR_NOT_INITIALIZED) << int(KD_ERROR_TYPE_ENGINE)
                                     << int(KD_ENGINE_ERROR_NOT_INITIALIZED);
}

void TestAVEngine::signIn()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(int, forced);
    QFETCH(int, type);
    QFETCH(int, code);

    // Only the next avlogin is made to fail with this code.
    if (forced) {
        m_control->failNext("avlogin", forced);
    }
    // Records the order of the login and registration signals; the spies below only count each of
    // them.
    QStringList order;
    connect(m_manager, &CKDSdkManager::eventLoginSucceed, this, [&order] { order << "login"; });
    connect(m_manager, &CKDSdkManager::eventRegisterInfo, this, [&order] { order << "register"; });
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QSignalSpy registrations(m_manager, &CKDSdkManager::eventRegisterInfo);

    // The password is wrapped the same way annfixture::signInAnn wraps it before avlogin.
    const std::string wrapped = m_manager->encryptPassword(1, password.constData());
    // avlogin's return only says whether the request was taken. A server refusal comes later as an
    // event, so the call returns true for every row except the forced one.
    QCOMPARE(m_manager->avlogin(server.constData(), 443, user.constData(), wrapped.c_str()), forced == 0);
    // Lets the engine finish the request before the outcome is checked.
    QVERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));
    if (code == 0) {
        // On success, login always comes before registration.
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"login", "register"}), kdtest::kStateWaitMs);
        const KDUserInfo info = logins.at(0).at(0).value<KDUserInfo>();
        QVERIFY(!info.token.empty());
        QCOMPARE(info.displayName, std::string("Ann Lee"));
        const KDRegisterInfo registration = registrations.at(0).at(0).value<KDRegisterInfo>();
        QCOMPARE(registration.type, 1);
        QCOMPARE(registration.state, 1);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("avlogin"));
    QCOMPARE(error.type, type);
    QCOMPARE(error.code, code);
    QVERIFY(!error.msg.empty());
    QCOMPARE(logins.count(), 0);
    // After a failed sign-in, getRegisterInfo for type 1 (the type a success reports) still
    // answers, with state 0.
    KDRegisterInfo registration;
    QVERIFY(m_manager->getRegisterInfo(1, registration));
    QCOMPARE(registration.state, 0);
}

// A test holds a worker in the engine while what started it goes away.
void TestAVEngine::delayedOperationHoldsItsCaller()
{
    // Atomic because the listener sets it while the main thread polls it in QTRY_VERIFY.
    std::atomic<bool> entered{false};
    m_control->setOperationListener([&entered](const std::string &name) {
        if (name == "conferenceControllable") {
            entered = true;
        }
    });
    // Delays only the next conferenceControllable by 400 ms.
    m_control->delayNext("conferenceControllable", 400);
    QElapsedTimer clock;
    clock.start();
    // Runs on a pool thread so the main thread can see the call held inside the engine.
    QFuture<bool> held = QtConcurrent::run([this] { return m_manager->conferenceControllable(); });
    QTRY_VERIFY(entered);
    // Entered but not finished: the delay holds the caller inside the call.
    QVERIFY(!held.isFinished());
    held.waitForFinished();
    // The elapsed time is printed on failure, to tell a short delay from a missing one.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    // Without a connected call the answer is false, even after the delay.
    QVERIFY(!held.result());

    // Only the next call is held.
    clock.restart();
    // The same call again on the main thread, this time without a delay.
    QVERIFY(!m_manager->conferenceControllable());
    // Under 200 ms, half the delay, so the second call was not held.
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    // Removed before entered, the local the listener writes, goes out of scope.
    m_control->setOperationListener(nullptr);
}

void TestAVEngine::featureFailureIsAnEvent()
{
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    AVFeature feature;
    // other.example is not in the model, so getFeature returns false and also raises an eventError
    // naming its action.
    QVERIFY(!m_manager->getFeature("other.example", 443, feature));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("getFeature"));
    QCOMPARE(error.type, int(kd::sdk::KD_ERROR_TYPE_ENGINE));
    QCOMPARE(error.code, int(kd::sdk::KD_ENGINE_ERROR_SERVER_UNREACHABLE));
}

void TestAVEngine::dialOut_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("video");
    // endCode is 0 for a connect; otherwise it is the server error carried by eventCallEnd.
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QByteArray>("conferenceNumber");

    QTest::newRow("meeting with password") << QByteArray("4001*pw") << true << 0 << QByteArray("4001");
    QTest::newRow("password before the host")
        << QByteArray("4001*pw@conf.example") << true << 0 << QByteArray("4001@conf.example");
    QTest::newRow("audio only") << QByteArray("4002") << false << 0 << QByteArray("4002");
    QTest::newRow("wrong password") << QByteArray("4001*no") << true
                                    << int(kd::sdk::KD_SERVER_ERROR_WRONG_MEETING_PASSWORD) << QByteArray("4001");
    QTest::newRow("password missing") << QByteArray("4001") << true
                                      << int(kd::sdk::KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED) << QByteArray("4001");
    QTest::newRow("no such meeting") << QByteArray("9999") << true << int(kd::sdk::KD_SERVER_ERROR_MEETING_UNAVAILABLE)
                                     << QByteArray("9999");
}

void TestAVEngine::dialOut()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, video);
    QFETCH(int, endCode);
    QFETCH(QByteArray, conferenceNumber);

    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    // Slow enough that the second dial surely comes while the first still runs.
    m_control->setEventLatency(200);
    QVERIFY(m_manager->dialOut(number.constData(), video));
    // A second dial while the first is still in progress is refused outright.
    QVERIFY(!m_manager->dialOut("4001*pw", true));
    // Back to zero once both dials are made, so the rest of the row runs without delay.
    m_control->setEventLatency(0);
    QVERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));

    // A failed dial ends with the server's code and never connects.
    if (endCode != 0) {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        const KDCallInfo info = ended.at(0).at(0).value<KDCallInfo>();
        QCOMPARE(info.err.type, int(kd::sdk::KD_ERROR_TYPE_SERVER));
        QCOMPARE(info.err.code, endCode);
        QCOMPARE(info.err.action, std::string("onCallEnd"));
        QCOMPARE(connected.count(), 0);
        // The user is told why, by the error event the window manager shows.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
        const KDError error = errors.at(0).at(0).value<KDError>();
        QCOMPARE(error.action, std::string("onCallEnd"));
        QCOMPARE(error.type, info.err.type);
        QCOMPARE(error.code, endCode);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(errors.count(), 0);
    const KDCallInfo info = connected.at(0).at(0).value<KDCallInfo>();
    QCOMPARE(QByteArray::fromStdString(info.conference_number), conferenceNumber);
    QCOMPARE(info.isAudioOnly, !video);
    QVERIFY(!info.peer.empty());
    KDStats stats;
    QVERIFY(m_manager->getStats(stats));
    // getStats answers only during a call; its count must lie between 2 and 32.
    QVERIFY(stats.count >= 2 && stats.count <= 32);

    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(ended.at(0).at(0).value<KDCallInfo>().err.code, 0);
    // After the call ends, getStats has nothing to report and returns false.
    QVERIFY(!m_manager->getStats(stats));
}

void TestAVEngine::incomingCalls_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("endCode");
    // endCode is the reason injectRemoteHangUp sends when the far end ends the call; a decline is
    // our own end and carries 0.
    QTest::newRow("accepted, host ends the meeting") << "accept" << 100;
    QTest::newRow("declined") << "decline" << 0;
}

void TestAVEngine::incomingCalls()
{
    QFETCH(QString, answer);
    QFETCH(int, endCode);
    QSignalSpy incoming(m_manager, &CKDSdkManager::eventCallIncoming);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    m_control->injectIncomingCall("Eve", "5005", false);
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(incoming.at(0).at(0).value<KDCallInfo>().peer, std::string("Eve"));

    if (answer == "accept") {
        // Answers without video, so the connected call must report isAudioOnly.
        QVERIFY(m_manager->acceptCall(false));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
        QVERIFY(connected.at(0).at(0).value<KDCallInfo>().isAudioOnly);
        // The far end ends the accepted call with endCode as its reason.
        m_control->injectRemoteHangUp(endCode);
    } else {
        QVERIFY(m_manager->declineCall());
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(ended.at(0).at(0).value<KDCallInfo>().err.code, endCode);
    QVERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));
    // A reason of the far end is a call-end error the user reads; our own end is none.
    QTRY_COMPARE(errors.count(), endCode ? 1 : 0);
    if (endCode) {
        const KDError error = errors.at(0).at(0).value<KDError>();
        QCOMPARE(error.action, std::string("onCallEnd"));
        QCOMPARE(error.type, int(kd::sdk::KD_ERROR_TYPE_CALL));
        QCOMPARE(error.code, endCode);
    }
    // Nothing is ringing any more, so another accept is refused.
    QVERIFY(!m_manager->acceptCall(true));
}

void TestAVEngine::videoWindowsShowTheirStreams()
{
    signInAnn();
    connectCall("4001*pw");
    auto local = videoWindow();
    auto remote = videoWindow();
    // With 280x160: midY = 80, firstBar = 20, redBar = 200 + 20 = 220, the middles of the first
    // and sixth of seven 40-pixel bars.
    const int midY = local->height() / 2;
    const int firstBar = local->width() / 14;
    const int redBar = local->width() * 5 / 7 + local->width() / 14;
    // Before any handle is given, the window shows only its own fill.
    QCOMPARE(pixel(*local, firstBar, midY), kBackground);

    // The engine paints into the native handle obtained from winId().
    QVERIFY(m_manager->setLocalVideoWindow(local->winId()));
    QVERIFY(m_manager->setRemoteVideoWindow(remote->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(*local, firstBar, midY), QColor(Qt::white), kdtest::kStateWaitMs);
    QCOMPARE(pixel(*local, redBar, midY), QColor(Qt::red));
    // The remote window shows a grid of the participants, not the test pattern.
    QTRY_VERIFY_WITH_TIMEOUT(pixel(*remote, 5, 5) != kBackground, kdtest::kStateWaitMs);
    // The remote picture is not the local test pattern, whose first bar is white.
    QVERIFY(pixel(*remote, firstBar, midY) != QColor(Qt::white));

    // The picture moves: two grabs a few frames apart differ.
    const QImage before = local->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(local->grab().toImage() != before, kdtest::kStateWaitMs);

    // A handle of 0 takes the local stream out of its window, which falls back to kBackground
    // while the remote window keeps painting.
    QVERIFY(m_manager->setLocalVideoWindow(0));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(*local, firstBar, midY), kBackground, kdtest::kStateWaitMs);
    QVERIFY(pixel(*remote, 5, 5) != kBackground);
}

// Which stream paints into which window, and how much: the layout's tests
// and benchmark read it.
void TestAVEngine::renderStatisticsFollowTheWindows()
{
    using kd::sdk::KD_RENDER_LOCAL_VIDEO;
    using kd::sdk::KD_RENDER_REMOTE_VIDEO;
    // The lambda returns a copy of the stream's entry on each call, so QTRY polls always see
    // current counts.
    const auto stats = [this](int stream) { return m_control->renderStats().at(size_t(stream)); };
    // One entry per stream, indexed by its KD_RENDER_* value, exists even before any call.
    QCOMPARE(int(m_control->renderStats().size()), int(kd::sdk::KD_RENDER_STREAM_COUNT));
    QCOMPARE(stats(KD_RENDER_REMOTE_VIDEO).stream, int(KD_RENDER_REMOTE_VIDEO));
    // No window has been given yet, so the handle is 0.
    QCOMPARE(stats(KD_RENDER_LOCAL_VIDEO).window, uint64_t(0));
    signInAnn();
    connectCall("4001*pw");
    auto local = videoWindow();
    auto remote = videoWindow();
    QVERIFY(m_manager->setLocalVideoWindow(local->winId()));
    QVERIFY(m_manager->setRemoteVideoWindow(remote->winId()));
    // At least three frames in each window before their entries are compared.
    QTRY_VERIFY_WITH_TIMEOUT(stats(KD_RENDER_LOCAL_VIDEO).framesPainted >= 3, kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(stats(KD_RENDER_REMOTE_VIDEO).framesPainted >= 3, kdtest::kStateWaitMs);
    QCOMPARE(stats(KD_RENDER_LOCAL_VIDEO).window, uint64_t(local->winId()));
    QCOMPARE(stats(KD_RENDER_REMOTE_VIDEO).window, uint64_t(remote->winId()));
    QVERIFY(stats(KD_RENDER_LOCAL_VIDEO).paintNanoseconds > 0);
    // One window for all remote people: a tile each.
    QCOMPARE(stats(KD_RENDER_REMOTE_VIDEO).tiles, 3);
    QCOMPARE(stats(kd::sdk::KD_RENDER_REMOTE_CONTENT).framesPainted, uint64_t(0));

    // Another window: the counts start again there.
    auto other = videoWindow();
    QVERIFY(m_manager->setLocalVideoWindow(other->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(stats(KD_RENDER_LOCAL_VIDEO).window, uint64_t(other->winId()), kdtest::kStateWaitMs);
    // Read right after the switch, the new window's count has started again from below 3.
    QVERIFY(stats(KD_RENDER_LOCAL_VIDEO).framesPainted < 3);
    QTRY_VERIFY_WITH_TIMEOUT(stats(KD_RENDER_LOCAL_VIDEO).framesPainted >= 3, kdtest::kStateWaitMs);
    // The remote stream taking the same window takes it from the local one.
    QVERIFY(m_manager->setRemoteVideoWindow(other->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(stats(KD_RENDER_LOCAL_VIDEO).window, uint64_t(0), kdtest::kStateWaitMs);
    QCOMPARE(stats(KD_RENDER_REMOTE_VIDEO).window, uint64_t(other->winId()));
    // A window that goes away leaves its stream without one.
    other.reset();
    // Destroying the widget clears the remote stream's window at once, without any polling.
    QCOMPARE(stats(KD_RENDER_REMOTE_VIDEO).window, uint64_t(0));
}

// The call's self-view and the settings' preview show the local picture at
// the same time; the preview going leaves the self-view as it was.
void TestAVEngine::localVideoPaintsEveryWindowItWasGiven()
{
    signInAnn();
    connectCall("4001*pw");
    auto selfView = videoWindow();
    auto preview = videoWindow();
    QVERIFY(m_manager->setLocalVideoWindow(selfView->winId()));
    // At least two frames in the self-view before the preview window is added.
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *selfView) >= 2, kdtest::kStateWaitMs);

    // The settings' Video page opens: its preview window, then the preview.
    QVERIFY(m_manager->setLocalVideoWindow(preview->winId()));
    // A second local window is added alongside the first; unlike the remote stream taking a
    // window, the self-view keeps painting.
    QVERIFY(m_manager->enablePreview(true));
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *preview) >= 3, kdtest::kStateWaitMs);
    // Counts taken after the preview starts show the self-view still advancing, not frozen at its
    // last frame.
    qint64 painted = framesIn(*m_control, *selfView);
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *selfView) >= painted + 3, kdtest::kStateWaitMs);
    QVERIFY(showsFirstBar(*selfView));
    QVERIFY(showsFirstBar(*preview));
    const QImage before = selfView->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(selfView->grab().toImage() != before, kdtest::kStateWaitMs);
    // The stream's own entry names the window given last.
    QCOMPARE(m_control->renderStats().at(kd::sdk::KD_RENDER_LOCAL_VIDEO).window, uint64_t(preview->winId()));

    // The settings close: the preview stops, its window hides and goes, and
    // the call gives its self-view again, as the client does.
    QVERIFY(m_manager->enablePreview(false));
    // Hidden before it is destroyed, the same order in which the settings close.
    preview->hide();
    painted = framesIn(*m_control, *selfView);
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *selfView) >= painted + 3, kdtest::kStateWaitMs);
    QVERIFY(showsFirstBar(*selfView));
    preview.reset();
    // Destroying the preview drops its per-window entry, leaving only the self-view's.
    QCOMPARE(int(m_control->renderWindowStats().size()), 1);
    painted = framesIn(*m_control, *selfView);
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *selfView) >= painted + 3, kdtest::kStateWaitMs);
    // Giving the self-view again restarts its count, since framesIn counts from when the window
    // got its stream.
    QVERIFY(m_manager->setLocalVideoWindow(selfView->winId()));
    QTRY_VERIFY_WITH_TIMEOUT(framesIn(*m_control, *selfView) >= 3, kdtest::kStateWaitMs);
    // Giving the same window again does not add a second entry.
    QCOMPARE(int(m_control->renderWindowStats().size()), 1);

    // No window at all takes the picture from every window.
    auto second = videoWindow();
    QVERIFY(m_manager->setLocalVideoWindow(second->winId()));
    QTRY_VERIFY_WITH_TIMEOUT(showsFirstBar(*second), kdtest::kStateWaitMs);
    // A handle of 0 removes the local picture from every window and empties the per-window
    // statistics.
    QVERIFY(m_manager->setLocalVideoWindow(0));
    QTRY_VERIFY_WITH_TIMEOUT(m_control->renderWindowStats().empty(), kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!showsFirstBar(*selfView) && !showsFirstBar(*second), kdtest::kStateWaitMs);
}

// A video window that is not on screen costs no wake-ups.
void TestAVEngine::videoTicksOnlyWhileShown()
{
    signInAnn();
    connectCall("4001*pw");
    auto local = videoWindow();
    // Hidden before its handle is given, so the engine starts with a window that is not on screen.
    local->hide();
    QVERIFY(m_manager->setLocalVideoWindow(local->winId()));
    // The paint timer is looked up as the widget's QTimer child once the engine has created it.
    QTRY_VERIFY_WITH_TIMEOUT(local->findChild<QTimer *>(), kdtest::kStateWaitMs);
    QTimer *ticks = local->findChild<QTimer *>();
    // A window that is not shown gets no ticking timer.
    QVERIFY(!ticks->isActive());
    local->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticks->isActive(), kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_control->renderStats().at(kd::sdk::KD_RENDER_LOCAL_VIDEO).framesPainted >= 2,
                             kdtest::kStateWaitMs);
    local->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!ticks->isActive(), kdtest::kStateWaitMs);
    // Detaches the stream before the widget, which owns the timer, is destroyed at the end of the
    // scope.
    QVERIFY(m_manager->setLocalVideoWindow(0));
}

void TestAVEngine::namesAreDrawnSafely_data()
{
    QTest::addColumn<QString>("name");
    // As drawn; empty where the name is too long for its place: it ends
    // with an ellipsis there instead.
    QTest::addColumn<QString>("drawn");
    // U+2068 and U+2069 open and close a directional isolate; a name that starts right to left is
    // drawn wrapped in this pair.
    const QString isolate(QChar(0x2068));
    const QString pop(QChar(0x2069));
    QTest::newRow("plain") << "Carol Lee"
                           << "Carol Lee";
    // Drawn reversed from the override on, "CarolLee" would read "CaroleeL".
    QTest::newRow("right-to-left override") << QString::fromUtf8("Carol\u202ELee") << "CarolLee";
    // The name's own isolates and embeddings are dropped, leaving only "Eve x".
    QTest::newRow("isolates and embeddings of its own")
        << QString::fromUtf8("\u2067Eve\u202B \u2066x\u202C") << "Eve x";
    // Starts with Arabic letters, so it is wrapped in the isolate pair and keeps its characters in
    // written order inside.
    QTest::newRow("right to left, then left to right")
        << QString::fromUtf8("مريم Hassan") << isolate + QString::fromUtf8("مريم Hassan") + pop;
    // Combining marks are drawn as given, neither removed nor moved.
    QTest::newRow("combining marks") << QString::fromUtf8("Zoe\u0301\u0308") << QString::fromUtf8("Zoe\u0301\u0308");
    // drawn is empty: 128 "W"s are expected to be cut with an ellipsis instead.
    QTest::newRow("128 units") << QString("W").repeated(128) << QString();
    QTest::newRow("128 units, right to left") << QString::fromUtf8("م").repeated(128) << QString();
    // 64 letter-and-mark pairs make the same 128 UTF-16 units as the rows above.
    QTest::newRow("128 units, a mark on each letter") << QString::fromUtf8("W\u0301").repeated(64) << QString();
}

// A remote person's tile, the self-view and a content stream draw a name
// from outside by the rule the client's lists follow: no control of its own
// turns it or its neighbours around, a right-to-left name keeps its order
// inside, and a long one ends with an ellipsis inside its place.
void TestAVEngine::namesAreDrawnSafely()
{
    QFETCH(QString, name);
    QFETCH(QString, drawn);
    // The name is used three times: as the guest's own display name for the self-view, as the
    // single participant of 4009 for the remote tile, and as the content sender below.
    kd::sdk::KDModelAccount guest;
    guest.username = "guest";
    guest.password = "Guest-pass1";
    guest.displayName = name.toStdString();
    guest.userId = 9;
    m_control->addAccount(guest);
    kd::sdk::KDModelMeeting meeting;
    meeting.number = "4009";
    meeting.name = "Names";
    meeting.participants = {name.toStdString()};
    m_control->addMeeting(meeting);
    // Signs in as the guest rather than Ann, so the self-view caption carries the name under test.
    QSignalSpy registered(m_manager, &CKDSdkManager::eventRegisterInfo);
    QVERIFY(m_manager->avlogin("conf.example", 443, "guest", m_manager->encryptPassword(1, "Guest-pass1").c_str()));
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, kdtest::kStateWaitMs);
    connectCall("4009");
    auto local = videoWindow();
    auto remote = videoWindow();
    auto content = videoWindow();
    QVERIFY(m_manager->setLocalVideoWindow(local->winId()));
    QVERIFY(m_manager->setRemoteVideoWindow(remote->winId()));
    QVERIFY(m_manager->setRemoteContentWindow(content->winId()));
    m_control->injectRemoteContent(true, false, name.toStdString());

    using kd::sdk::KD_RENDER_LOCAL_VIDEO;
    using kd::sdk::KD_RENDER_REMOTE_CONTENT;
    using kd::sdk::KD_RENDER_REMOTE_VIDEO;
    const QString contentWords = QStringLiteral("Content: ");
    // Each wait requires the stream's latest frame to be in its own window with exactly one
    // caption.
    QTRY_VERIFY_WITH_TIMEOUT(captionsIn(*m_control, KD_RENDER_REMOTE_VIDEO, *remote).size() == 1, kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(captionsIn(*m_control, KD_RENDER_LOCAL_VIDEO, *local).size() == 1, kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(captionsIn(*m_control, KD_RENDER_REMOTE_CONTENT, *content).value(0) != contentWords,
                             kdtest::kStateWaitMs);
    const QString tile = captionsIn(*m_control, KD_RENDER_REMOTE_VIDEO, *remote).first();
    // The self-view's caption goes on with the camera's name and the time.
    const QString self = captionsIn(*m_control, KD_RENDER_LOCAL_VIDEO, *local).first();
    const QString sent = captionsIn(*m_control, KD_RENDER_REMOTE_CONTENT, *content).first();
    QVERIFY2(sent.startsWith(contentWords), qPrintable(sent));
    // The sender's name is whatever follows "Content: ".
    const QString sender = sent.mid(contentWords.size());
    if (!drawn.isEmpty()) {
        QCOMPARE(tile, drawn);
        QVERIFY2(self.startsWith(drawn + QStringLiteral(" · ")), qPrintable(self));
        QCOMPARE(sender, drawn);
        return;
    }
    // From here the name is too long. Each caption must be narrower than the window in its font,
    // start with U+2068 exactly when the name begins with an Arabic letter, and be a start of the
    // name followed by an ellipsis.
    const QFontMetrics metrics(remote->font());
    const QChar ellipsis(0x2026);
    const bool rightToLeft = name.at(0).direction() == QChar::DirAL;
    // For the self-view only the part before " · " is the name.
    for (const QString &shown : {tile, self.left(self.indexOf(QStringLiteral(" · "))), sender}) {
        QVERIFY2(metrics.horizontalAdvance(shown) < remote->width(), qPrintable(shown));
        QCOMPARE(shown.startsWith(QChar(0x2068)), rightToLeft);
        // The name's start, then the ellipsis (a joiner between them keeps
        // an Arabic letter's form).
        QString start = shown;
        // Strips the isolate pair and any zero-width joiner, so only the name's letters and the
        // ellipsis remain.
        start.remove(QChar(0x2068)).remove(QChar(0x2069)).remove(QChar(0x200D));
        QVERIFY2(start.endsWith(ellipsis) && start.size() > 1, qPrintable(shown));
        // chopped(1) drops the ellipsis; the rest must begin the name, e.g. "WWW…" gives "WWW".
        QVERIFY2(name.startsWith(start.chopped(1)), qPrintable(shown));
    }
    // The whole caption fits in the picture too.
    QVERIFY2(metrics.horizontalAdvance(self) < local->width(), qPrintable(self));
}

void TestAVEngine::contentEvents_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("whiteboard");
    // status as reported in eventContent. enabled must equal status == 0; the locked meeting 4002
    // gives 3.
    QTest::addColumn<int>("status");
    QTest::newRow("content") << QByteArray("4001*pw") << false << 0;
    QTest::newRow("whiteboard") << QByteArray("4001*pw") << true << 0;
    QTest::newRow("refused by a locked meeting") << QByteArray("4002") << false << 3;
}

void TestAVEngine::contentEvents()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, whiteboard);
    QFETCH(int, status);
    // No call yet, so sending content is refused.
    QVERIFY(!m_manager->sendContent());
    // Enabled before the call for the whiteboard row.
    QVERIFY(m_manager->enableWhiteBoard(true));
    connectCall(number.constData());

    QSignalSpy content(m_manager, &CKDSdkManager::eventContent);
    QVERIFY(whiteboard ? m_manager->sendWhiteBoard() : m_manager->sendContent());
    QTRY_COMPARE_WITH_TIMEOUT(content.count(), 1, kdtest::kStateWaitMs);
    KDContentInfo info = content.at(0).at(0).value<KDContentInfo>();
    QCOMPARE(info.status, status);
    QCOMPARE(info.enabled, status == 0);
    QCOMPARE(info.dir, 0);
    // type is 2 for content and 3 for whiteboard; dir 0 marks our own share and 1 the far end's,
    // as the remote injection below shows.
    QCOMPARE(info.type, whiteboard ? 3 : 2);

    QVERIFY(m_manager->stopContent());
    QVERIFY(m_control->waitForIdle(kdtest::kStateWaitMs));
    // A refused share started nothing, so stopContent adds an event only when the share had begun.
    QTRY_COMPARE_WITH_TIMEOUT(content.count(), status == 0 ? 2 : 1, kdtest::kStateWaitMs);

    // The far end starts sharing as Bob; a refused share of our own does not prevent this.
    m_control->injectRemoteContent(true, false, "Bob");
    QTRY_COMPARE_WITH_TIMEOUT(content.count(), status == 0 ? 3 : 2, kdtest::kStateWaitMs);
    info = content.last().at(0).value<KDContentInfo>();
    QCOMPARE(info.dir, 1);
    QCOMPARE(info.senderName, std::string("Bob"));
}

void TestAVEngine::clientFramesAreCheckedAndCopied()
{
    connectCall("4001*pw");
    auto window = videoWindow();
    QVERIFY(m_manager->setLocalContentWindow(window->winId(), 0));
    {
        QImage frame(64, 40, QImage::Format_RGB888);
        frame.fill(QColor(0, 200, 0));
        KDContentSourceInfo info;
        info.type = 3;
        info.captureSize.width = frame.width();
        info.captureSize.height = frame.height();
        // Taken from QImage: RGB888 lines are padded to 4 bytes, and 64 * 3 = 192 is already a
        // multiple of 4.
        info.frameBytesPerLine = frame.bytesPerLine();
        info.frameData = frame.bits();
        QVERIFY(m_manager->setLocalContentSource(info));
        // Overwritten right after the call. The window must still turn green, which shows
        // setLocalContentSource copied the pixels instead of keeping the pointer.
        frame.fill(Qt::black);

        // A line length too short for the width would read past the buffer.
        info.frameBytesPerLine = 10;
        QVERIFY(!m_manager->setLocalContentSource(info));
        info.frameBytesPerLine = frame.bytesPerLine();
        // A null frameData is refused as well.
        info.frameData = nullptr;
        QVERIFY(!m_manager->setLocalContentSource(info));
    }
    // Green, not black, at the centre once painted; neither refused source replaced the first.
    QTRY_COMPARE_WITH_TIMEOUT(pixel(*window, window->width() / 2, window->height() / 2), QColor(0, 200, 0),
                              kdtest::kStateWaitMs);
}

void TestAVEngine::soundPlaysForTheFileLength()
{
    // The 400 here matches the check below of at least 390 ms, which leaves 10 ms for timer
    // granularity.
    const QString wav = writeWavFile(m_dir.filePath("tone.wav"), 400);
    QVERIFY(m_manager->setAudioFile(wav));
    QVERIFY(!m_manager->isAudioPlaying());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_manager->startAudioPlay(0));
    // Playing is reported at once, before the file's length has passed.
    QVERIFY(m_manager->isAudioPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isAudioPlaying(), kdtest::kStateWaitMs);
    QVERIFY(timer.elapsed() >= 390);

    QVERIFY(m_manager->startAudioPlay(1));
    // Stopping ends playback immediately rather than at the file's end.
    QVERIFY(m_manager->stopAudioPlay());
    QVERIFY(!m_manager->isAudioPlaying());

    QFile text(m_dir.filePath("notes.wav"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a sound file");
    text.close();
    // A ".wav" name with text inside is refused, so the file is judged by its contents, not its
    // name.
    QVERIFY(!m_manager->setAudioFile(text.fileName()));
}

void TestAVEngine::settingsPersist()
{
    const QByteArray folder = m_dir.filePath("user").toLocal8Bit();
    // The settings are written into the file named by the second argument inside the folder, as
    // the exists check below confirms.
    QVERIFY(m_manager->initialize(folder.constData(), "parvelarc"));
    QVERIFY(m_manager->setBandwidth(4096));
    QVERIFY(m_manager->setRenderType(2));
    QVERIFY(m_manager->enableHD(true));
    QVERIFY(m_manager->enableHighFPS(true));
    QVERIFY(m_manager->enableContent(false));
    QVERIFY(QFile::exists(m_dir.filePath("user/parvelarc")));

    CKDSdkManager::releaseInstance();
    CKDSdkManager::initInstance();
    m_manager = CKDSdkManager::getInstance();
    // A new instance has not read the file before initialize, so its bandwidth is still something
    // other than 4096.
    QVERIFY(m_manager->getBandwidth() != 4096);
    // After initialize with the same folder and name, all five settings read back.
    QVERIFY(m_manager->initialize(folder.constData(), "parvelarc"));
    QCOMPARE(m_manager->getBandwidth(), 4096u);
    QCOMPARE(m_manager->getRenderType(), 2);
    QVERIFY(m_manager->HDEnabled());
    QVERIFY(m_manager->highFPSEnabled());
    QVERIFY(!m_manager->contentEnabled());
}

void TestAVEngine::logFilesRotate()
{
    const QByteArray folder = m_dir.filePath("logs").toLocal8Bit();
    // A 2000-byte limit is small enough that 100 logged getBandwidth calls roll the log over. Only
    // two files must remain, the current one and kdsdk.1.log, and the current one may exceed the
    // limit by at most 100 bytes.
    m_manager->setLog(1, folder.constData(), "kdsdk", 2000);
    m_manager->enableLog(true);
    for (int i = 0; i < 100; ++i) {
        m_manager->getBandwidth();
    }
    const QStringList files = QDir(QString::fromLocal8Bit(folder)).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{"kdsdk.1.log", "kdsdk.log"}));
    QVERIFY(QFileInfo(QDir(QString::fromLocal8Bit(folder)).filePath("kdsdk.log")).size() <= 2100);
}

// Arguments come from outside (names, addresses, paths); a line end in one
// stays inside its own log line.
void TestAVEngine::logLinesCannotBeForged()
{
    const QByteArray folder = m_dir.filePath("forged").toLocal8Bit();
    // 1 << 20 bytes, so nothing rotates during this test.
    m_manager->setLog(1, folder.constData(), "kdsdk", 1 << 20);
    m_manager->enableLog(true);
    // The path is refused, but the call is still logged together with its argument.
    QVERIFY(!m_manager->setRootCA("/x\n2026-01-01 00:00:00.000 [1] forged\r\x1b"));
    QFile log(QDir(QString::fromLocal8Bit(folder)).filePath("kdsdk.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The line end, carriage return and escape character appear as the escapes \n, \r and \x1b,
    // and the entry ends with the only real newline.
    QVERIFY2(text.contains("setRootCA(/x\\n2026-01-01 00:00:00.000 [1] forged\\r\\x1b)\n"), text.constData());
    const QRegularExpression stamped(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+\\] \\w"));
    // Split on real newlines, every piece must be empty (after the last newline) or start with a
    // stamp and contain no carriage return.
    for (const QByteArray &line : text.split('\n')) {
        QVERIFY2(line.isEmpty() || (stamped.match(QString::fromUtf8(line)).hasMatch() && !line.contains('\r')),
                 line.constData());
    }
}

void TestAVEngine::passwords()
{
    // Mode 2 with a key round-trips only with the same key.
    const std::string cipher = m_manager->encryptPassword(2, "Stored-pw9", "8charkey");
    QVERIFY(!cipher.empty());
    QVERIFY(cipher != "Stored-pw9");
    QCOMPARE(m_manager->descryptPassword(2, cipher.c_str(), "8charkey", ""), std::string("Stored-pw9"));
    QVERIFY(m_manager->descryptPassword(2, cipher.c_str(), "otherkey", "") != "Stored-pw9");

    // Not signed in yet, so a password change is refused.
    QVERIFY(!m_manager->changePassword("Ann-pass1", "Newer-pass2"));
    signInAnn();
    QVERIFY(!m_manager->changePassword("wrong", "Newer-pass2"));
    // "short" has five characters and is refused as the new password.
    QVERIFY(!m_manager->changePassword("Ann-pass1", "short"));
    QVERIFY(m_manager->changePassword("Ann-pass1", "Newer-pass2"));
    QVERIFY(m_manager->avlogout());

    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    // After the change, the old password ends in an error event while the new one signs in.
    QVERIFY(m_manager->avlogin("conf.example", 443, "ann", m_manager->encryptPassword(0, "Ann-pass1").c_str()));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->avlogin("conf.example", 443, "ann", m_manager->encryptPassword(0, "Newer-pass2").c_str()));
    QTRY_COMPARE_WITH_TIMEOUT(logins.count(), 1, kdtest::kStateWaitMs);

    // A token refresh gives a new token.
    KDUserInfo refreshed;
    QVERIFY(m_manager->getUserInfo(refreshed));
    // The refreshed token must differ from the one the sign-in delivered.
    QVERIFY(refreshed.token != logins.at(0).at(0).value<KDUserInfo>().token);
}

void TestAVEngine::avatarIsWrittenBeforeItsEvent()
{
    const QString path = m_dir.filePath("7_header.jpg");
    // Refused before sign-in.
    QVERIFY(!m_manager->downloadUserImage(path.toLocal8Bit().constData()));
    signInAnn();
    bool existedAtEvent = false;
    // Reads the file when the slot runs; a width above 0 means the file was already a readable
    // image by then.
    connect(m_manager, &CKDSdkManager::eventDownloadUserImageComplete, this,
            [&](const std::string &written) { existedAtEvent = QImage(QString::fromStdString(written)).width() > 0; });
    QSignalSpy done(m_manager, &CKDSdkManager::eventDownloadUserImageComplete);
    QVERIFY(m_manager->downloadUserImage(path.toLocal8Bit().constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(existedAtEvent);
}

void TestAVEngine::feedbackProgress_data()
{
    // Progress ends either at 100 for success or at a negative value for failure, which is what
    // the wait below looks for.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<bool>("uploaded");
    QTest::newRow("uploaded") << true << true << false << true;
    QTest::newRow("uploaded to an address") << true << true << true << true;
    QTest::newRow("to an address without sign-in") << true << false << true << true;
    // With neither sign-in nor an address, or without the archive, the upload ends below 0.
    QTest::newRow("neither sign-in nor address") << true << false << false << false;
    QTest::newRow("missing archive") << false << true << false << false;
}

void TestAVEngine::feedbackProgress()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, signedIn);
    QFETCH(bool, withAddress);
    QFETCH(bool, uploaded);
    if (signedIn) {
        signInAnn();
    }
    const QString archive = m_dir.filePath("appLog.zip");
    // The folder is shared across rows, so an archive left by an earlier row is removed first.
    QFile::remove(archive);
    if (fileExists) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Any content will do; the rows differ only in whether the file exists.
        file.write("PK");
    }
    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    // Both calls return true even in the rows that later fail; failure shows only in the progress
    // values.
    QVERIFY(withAddress ? m_manager->uploadFeedbackFilesWithAddress(archive, "ann@example", "no sound", "up.example")
                        : m_manager->uploadFeedbackfile(archive, "ann@example", "no sound"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() &&
                                 (progress.last().at(0).toInt() == 100 || progress.last().at(0).toInt() < 0),
                             kdtest::kStateWaitMs);
    QCOMPARE(progress.last().at(0).toInt() == 100, uploaded);
}

void TestAVEngine::devicesHotPlug()
{
    const std::vector<KDDevice> cameras = m_manager->getDevices(KD_DEVICE_CAMERA);
    // The model starts with exactly one camera, which getDevice reports as current.
    QCOMPARE(int(cameras.size()), 1);
    const KDDevice first = m_manager->getDevice(KD_DEVICE_CAMERA);
    QCOMPARE(first.id, cameras.front().id);

    QSignalSpy added(m_manager, &CKDSdkManager::eventDeviceAdded);
    QSignalSpy removed(m_manager, &CKDSdkManager::eventDeviceRemoved);
    QSignalSpy current(m_manager, &CKDSdkManager::eventCurrentDeviceChanged);
    KDDevice usb;
    usb.type = KD_DEVICE_CAMERA;
    usb.name = "USB cam";
    m_control->injectDeviceAdded(usb);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, kdtest::kStateWaitMs);
    const KDDevice plugged = added.at(0).at(0).value<KDDevice>();
    // The plugged device is given an id other than a default KDDevice's.
    QVERIFY(plugged.id != KDDevice().id);
    QCOMPARE(int(m_manager->getDevices(KD_DEVICE_CAMERA).size()), 2);

    // Removing the current camera makes the plugged one current.
    m_control->injectDeviceRemoved(KD_DEVICE_CAMERA, first.id);
    QTRY_COMPARE_WITH_TIMEOUT(current.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(current.at(0).at(0).value<KDDevice>().id, plugged.id);
    QCOMPARE(m_manager->getDevice(KD_DEVICE_CAMERA).name, std::string("USB cam"));

    KDVolume volume;
    volume.volume = 2.0f;
    QSignalSpy volumes(m_manager, &CKDSdkManager::eventVolume);
    QVERIFY(m_manager->setVolume(KD_DEVICE_SPEAKER, volume));
    QTRY_COMPARE_WITH_TIMEOUT(volumes.count(), 1, kdtest::kStateWaitMs);
    // The volume set is read back unchanged.
    QCOMPARE(m_manager->getVolume(KD_DEVICE_SPEAKER).volume, 2.0f);
    volume.volume = 9.0f;
    // A volume of 9.0 is refused where 2.0 was accepted.
    QVERIFY(!m_manager->setVolume(KD_DEVICE_SPEAKER, volume));
}

void TestAVEngine::diagnosticsDescribeTheState()
{
    AVFeature feature;
    // A failed getFeature leaves advice 2, naming the host and port it could not reach as
    // "host:port".
    QVERIFY(!m_manager->getFeature("other.example", 443, feature));
    KDDiag diag = m_manager->getDiag();
    QCOMPARE(diag.advice, 2);
    QCOMPARE(diag.adviceParam, std::string("other.example:443"));

    signInAnn();
    connectCall("4001*pw");
    diag = m_manager->getDiag();
    // After sign-in and a call, items 0 and 2 and the call's item all report status 1, and the
    // advice is cleared.
    QCOMPARE(diag.items[0].status, 1);
    QCOMPARE(diag.items[2].status, 1);
    QCOMPARE(diag.call.item.status, 1);
    QCOMPARE(diag.advice, 0);
    QVERIFY(QByteArray::fromStdString(m_manager->getDiagString()).contains("call: 4001 status 1"));
    // With a call to 4001, where ann is host, conferenceControllable answers true.
    QVERIFY(m_manager->conferenceControllable());
}

void TestAVEngine::contentSourcesAndBitmaps()
{
    const std::vector<KDContentSourceInfo> sources = m_manager->getContentSourceList();
    QVERIFY(!sources.empty());
    // The list always begins with a source of type 0.
    QCOMPARE(sources.front().type, 0);
    for (const int type : {0, 1}) {
        KDBitmap bitmap;
        // Bitmap type 0 is asked at 112x70 and read as RGB888; type 1 is asked at 40x40 and read
        // as ARGB32.
        const int side = type == 0 ? 112 : 40;
        QVERIFY(m_manager->getContentSourceBitmap(sources.front(), type, side, type == 0 ? 70 : 40, &bitmap));
        QVERIFY(bitmap.data);
        // The width may be smaller than requested but never larger.
        QVERIFY(bitmap.width > 0 && bitmap.width <= side);
        // The client wraps the pixels without a line length.
        const QImage wrapped(bitmap.data, bitmap.width, bitmap.height,
                             type == 0 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
        // QImage without a line length assumes every line is padded to a multiple of 4 bytes;
        // copy() reads all of them.
        QVERIFY(!wrapped.copy().isNull());
        m_manager->releaseContentSourceBitmap(&bitmap);
        // Release also clears the data pointer.
        QVERIFY(!bitmap.data);
    }
}

void TestAVEngine::addedContentSources()
{
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    const size_t screens = m_manager->getContentSourceList().size();
    KDContentSourceInfo window;
    window.type = 1;
    window.windowTitle = "Notes";
    window.windowId = reinterpret_cast<KDWindowHandle>(quintptr(0x51));
    KDContentSourceInfo phantom;
    phantom.type = 0;
    phantom.windowTitle = "VIRTUAL-9";
    control->addContentSource(window);
    control->addContentSource(phantom);

    const std::vector<KDContentSourceInfo> sources = m_manager->getContentSourceList();
    // Added sources follow the existing screens, in the order they were added.
    QCOMPARE(sources.size(), screens + 2);
    QCOMPARE(sources.at(screens).windowTitle, std::string("Notes"));
    QCOMPARE(sources.at(screens).type, 1);
    QCOMPARE(sources.at(screens + 1).windowTitle, std::string("VIRTUAL-9"));

    // The window's thumbnail: its dark title bar comes first in each pixel as blue.
    KDBitmap thumbnail;
    QVERIFY(m_manager->getContentSourceBitmap(window, 0, 112, 70, &thumbnail));
    QCOMPARE(thumbnail.width, 112);
    // Byte offset of pixel (2, 2). A line holds 112 * 3 = 336 bytes, already a multiple of 4, so
    // the offset is 2 * 336 + 2 * 3 = 678.
    const int at = 2 * ((thumbnail.width * 3 + 3) / 4 * 4) + 2 * 3;
    QCOMPARE(int(thumbnail.data[at]), 0x7e);
    QCOMPARE(int(thumbnail.data[at + 2]), 0x4a);
    m_manager->releaseContentSourceBitmap(&thumbnail);
    // Its icon: opaque in the middle, clear in the corner.
    KDBitmap icon;
    QVERIFY(m_manager->getContentSourceBitmap(window, 1, 40, 40, &icon));
    const QImage wrapped(icon.data, icon.width, icon.height, QImage::Format_ARGB32);
    QCOMPARE(qAlpha(wrapped.pixel(20, 20)), 255);
    QCOMPARE(qAlpha(wrapped.pixel(0, 0)), 0);
    m_manager->releaseContentSourceBitmap(&icon);
    // A screen nothing can grab still gets a picture.
    KDBitmap labelled;
    QVERIFY(m_manager->getContentSourceBitmap(phantom, 0, 112, 70, &labelled));
    QVERIFY(labelled.data);
    m_manager->releaseContentSourceBitmap(&labelled);

    // Removes only the added sources; the screens stay.
    control->clearContentSources();
    QCOMPARE(m_manager->getContentSourceList().size(), screens);
}

// A user id the engine's integer cannot hold reads as missing (0).
void TestAVEngine::modelFromJsonFile_data()
{
    QTest::addColumn<QByteArray>("userId");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("id") << QByteArray("9") << quint64(9);
    QTest::newRow("negative id") << QByteArray("-1") << quint64(0);
    QTest::newRow("id beyond 64 bits") << QByteArray("1e30") << quint64(0);
}

void TestAVEngine::modelFromJsonFile()
{
    QFETCH(QByteArray, userId);
    QFETCH(quint64, expected);
    QFile json(m_dir.filePath("model.json"));
    QVERIFY(json.open(QIODevice::WriteOnly));
    // The account's userId is the row's raw text, spliced into the JSON without quotes.
    json.write(R"({"servers": [{"address": "json.example", "version": "5.0"}],
                   "accounts": [{"username": "joe", "password": "Joe-pass1", "displayName": "Joe", "userId": )" +
               userId + R"(}],
                   "meetings": [{"number": "6001", "name": "From file", "participants": ["Kim"]}]})");
    json.close();
    CKDSdkManager::releaseInstance();
    // The model file is read when the instance is created. The variable is set between release and
    // init and removed right after, so later instances use the default model.
    qputenv("KDSDK_MODEL_FILE", json.fileName().toLocal8Bit());
    CKDSdkManager::initInstance();
    qunsetenv("KDSDK_MODEL_FILE");
    m_manager = CKDSdkManager::getInstance();
    // Latency set to zero for the new instance's engine, as init does for the one it creates.
    kd::sdk::currentEngineControl()->setEventLatency(0);

    AVFeature feature;
    QVERIFY(m_manager->getFeature("json.example", 80, feature));
    QCOMPARE(feature.version, std::string("5.0"));
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    // A plain password, not wrapped by encryptPassword as in Ann's sign-in.
    QVERIFY(m_manager->avlogin("json.example", 80, "joe", "Joe-pass1"));
    QTRY_COMPARE_WITH_TIMEOUT(logins.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(logins.at(0).at(0).value<KDUserInfo>().userId, expected);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut("6001", true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    // The peer reported for a meeting is the meeting's name.
    QCOMPARE(connected.at(0).at(0).value<KDCallInfo>().peer, std::string("From file"));
}

void TestAVEngine::hostMuteHoldsUntilLifted()
{
    connectCall("4001*pw");
    QSignalSpy shown(m_manager, &CKDSdkManager::eventMicMutedShow);
    m_control->injectHostMute(true);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(shown.at(0).at(0).toBool());
    // While the host holds the mute, the mic reads as off and enabling it is refused.
    QVERIFY(!m_manager->micEnabled());
    QVERIFY(!m_manager->enableMic(true));

    m_control->injectHostMute(false);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, kdtest::kStateWaitMs);
    QVERIFY(!shown.at(1).at(0).toBool());
    // Once the mute is lifted, enabling succeeds.
    QVERIFY(m_manager->enableMic(true));
    QVERIFY(m_manager->micEnabled());

    QSignalSpy registrations(m_manager, &CKDSdkManager::eventRegisterInfo);
    // An injected registration state reaches eventRegisterInfo unchanged.
    m_control->injectRegistrationState(1, 4);
    QTRY_COMPARE_WITH_TIMEOUT(registrations.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(registrations.at(0).at(0).value<KDRegisterInfo>().state, 4);
}

namespace {

// Counts warnings. The counter is atomic because the engine's thread may call onWarn while the
// test thread reads it.
class CCountingHandler : public IAVEventHandler
{
public:
    std::atomic<int> warnings{0};
    void onWarn(KDWarn &) override { ++warnings; }
};

// Records warning codes in arrival order under a mutex; codes() returns a copy, so the caller
// reads it without holding the lock.
class CWarningOrder : public IAVEventHandler
{
public:
    void onWarn(KDWarn &warn) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(warn.code);
    }
    std::vector<int> codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_codes;
};

} // namespace

// Quitting while an event is still due: nothing more is raised, and the
// engine's thread ends at once (the sanitizer build also checks that it no
// longer touches the queue it waited on).
void TestAVEngine::noEventAfterRelease_data()
{
    QTest::addColumn<int>("latencyMs");
    QTest::newRow("due soon") << 100;
    QTest::newRow("due in a minute") << 60000;
}

void TestAVEngine::noEventAfterRelease()
{
    QFETCH(int, latencyMs);
    CCountingHandler handler;
    // A bare engine rather than the manager's, so its release can be timed on its own.
    IAVEngine *engine = createAVEngine();
    kd::sdk::IEngineControl *control = kd::sdk::engineControl(engine);
    QVERIFY(control);
    QCOMPARE(engine->registerEventHandler(&handler), 0);
    control->setEventLatency(0);
    control->injectWarning(1, "first");
    // At zero latency the first warning arrives, which shows the handler is registered.
    QVERIFY(control->waitForIdle(kdtest::kStateWaitMs));
    QCOMPARE(handler.warnings.load(), 1);

    control->setEventLatency(latencyMs);
    // Due after latencyMs, 100 ms or a minute; either way that is later than the release below.
    control->injectWarning(2, "queued before release");
    // Lets the engine's thread settle into its wait for the event's time.
    QTest::qWait(20);
    QElapsedTimer released;
    released.start();
    engine->release();
    // Under 10 s: in the minute-long row, waiting out the queued event would fail this check.
    QVERIFY2(released.elapsed() < 10000, qPrintable(QString::number(released.elapsed())));
    QCOMPARE(engine->unregisterEventHandler(&handler), 0);
    // 300 ms more is well past the 100 ms row's due time, and there is still only one warning.
    QTest::qWait(300);
    QCOMPARE(handler.warnings.load(), 1);
    deleteAVEngine(engine);
    // A deleted engine has no control any more.
    QVERIFY(!kd::sdk::engineControl(engine));
}

// An engine as shipped adds no wait to its events. Held while two are raised,
// the first as shipped and the second with the latency set to none: with
// any wait added to the first, the second (due at once) would overtake it.
void TestAVEngine::eventsWaitForNothingAsShipped()
{
    // Runs only when KDSDK_EVENT_LATENCY_MS is absent from the environment.
    QVERIFY(qEnvironmentVariableIsEmpty("KDSDK_EVENT_LATENCY_MS"));
    CWarningOrder handler;
    IAVEngine *engine = createAVEngine();
    kd::sdk::IEngineControl *control = kd::sdk::engineControl(engine);
    QVERIFY(control);
    QCOMPARE(engine->registerEventHandler(&handler), 0);
    // Held events stay queued until holdEvents(false), so both warnings are raised before either
    // is delivered. The order in which they come out shows whether the first was given any wait.
    control->holdEvents(true);
    control->injectWarning(1, "as shipped");
    // Zero latency is set only after the first warning is queued, so the first keeps the engine's
    // own setting.
    control->setEventLatency(0);
    control->injectWarning(2, "no latency");
    control->holdEvents(false);
    QVERIFY(control->waitForIdle(kdtest::kStateWaitMs));
    QCOMPARE(handler.codes(), (std::vector<int>{1, 2}));
    // Released before the handler is unregistered and the engine deleted, the same order
    // noEventAfterRelease uses.
    engine->release();
    QCOMPARE(engine->unregisterEventHandler(&handler), 0);
    deleteAVEngine(engine);
}

QTEST_MAIN(TestAVEngine)
#include "tst_avengine.moc"
