#include <QJsonDocument>
#include <QWidget>
#include <QtTest>

#include "httpbackendfixture.h"

using namespace kd::engine;
using confserver::CConfStore;
using confserver::CFault;
using confserver::CResult;
using kd_app::models::CKDSdkManager;

// The engine dials into meetings of a real conference server, as a member
// or a guest: it takes part while in the call, keeps its place, shows who
// is there, and hears how long a guessed password waits.
class TestCalls : public CHttpBackendFixture
{
    Q_OBJECT

private slots:
    void dialOut_data();
    void dialOut();
    void takesPartWhileInTheCall_data();
    void takesPartWhileInTheCall();
    void callKeepsItsPlace_data();
    void callKeepsItsPlace();
    void remoteVideoFollowsTheMeeting_data();
    void remoteVideoFollowsTheMeeting();
    void guessedPasswordTellsWhenToTryAgain();
};

void TestCalls::dialOut_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("guest");
    QTest::addColumn<int>("endType");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<int>("remoteStreams");

    using namespace kd::sdk;
    const int server = KD_ERROR_TYPE_SERVER;
    const int wrongPassword = KD_SERVER_ERROR_WRONG_MEETING_PASSWORD;
    QTest::newRow("running meeting") << QByteArray("70001") << false << 0 << 0 << QByteArray("Standup") << 2;
    QTest::newRow("with its password") << QByteArray("70002*4711") << false << 0 << 0 << QByteArray("Board") << 1;
    // The first in it: nobody to see yet.
    QTest::newRow("not started yet") << QByteArray("70003") << false << 0 << 0 << QByteArray("Later") << 0;
    QTest::newRow("password missing") << QByteArray("70002") << false << server
                                      << int(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED) << QByteArray() << 0;
    QTest::newRow("wrong password") << QByteArray("70002*1234") << false << server << wrongPassword << QByteArray()
                                    << 0;
    QTest::newRow("unknown meeting") << QByteArray("79999") << false << server
                                     << int(KD_SERVER_ERROR_MEETING_UNAVAILABLE) << QByteArray() << 0;
    QTest::newRow("guest names the server") << QByteArray("70002*4711") << true << 0 << 0 << QByteArray("Board") << 1;
    QTest::newRow("guest, wrong password")
        << QByteArray("70002*1") << true << server << wrongPassword << QByteArray() << 0;
    QTest::newRow("no server known") << QByteArray("70001") << true << int(KD_ERROR_TYPE_ENGINE)
                                     << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE) << QByteArray() << 0;
}

void TestCalls::dialOut()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, guest);
    QFETCH(int, endType);
    QFETCH(int, endCode);
    QFETCH(QByteArray, peer);
    QFETCH(int, remoteStreams);

    prepare(true);
    QByteArray dialled = number;
    if (guest) {
        // A guest's dial string carries the server; a bare number has none to go to.
        if (number.contains('*')) {
            dialled += "@127.0.0.1:" + QByteArray::number(m_https->port());
        }
    } else {
        // Nobody signed in: the server is known from the feature query alone.
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_https->port()), feature));
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut(dialled.constData(), true));

    if (endCode != 0) {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        const KDError reason = ended.at(0).at(0).value<KDCallInfo>().err;
        QCOMPARE(reason.type, endType);
        QCOMPARE(reason.code, endCode);
        QCOMPARE(connected.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    const KDCallInfo info = connected.at(0).at(0).value<KDCallInfo>();
    QCOMPARE(QByteArray::fromStdString(info.peer), peer);
    QCOMPARE(info.svcCallType, number == "6001" ? 1 : 0);
    QVERIFY(QByteArray::fromStdString(info.conference_number).startsWith(number.left(5)));
    // Audio both ways, video out, and one video in for each name in the grid.
    KDStats stats;
    QVERIFY(m_manager->getStats(stats));
    QCOMPARE(stats.count, 3 + remoteStreams);
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestCalls::takesPartWhileInTheCall_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("controllable");
    QTest::addColumn<QStringList>("listed");
    const QString guest = QSysInfo::machineHostName();
    const QStringList organiser{"Bob Brand", "Cleo Cruz", "Alice Archer"};
    QTest::newRow("organiser hangs up") << QByteArray("alice") << "hang up" << true << organiser;
    QTest::newRow("organiser, far end ends") << QByteArray("alice") << "far end" << true << organiser;
    QTest::newRow("organiser, engine released") << QByteArray("alice") << "release" << true << organiser;
    QTest::newRow("listed participant") << QByteArray("bob") << "hang up" << false
                                        << QStringList{"Bob Brand", "Cleo Cruz"};
    QTest::newRow("guest") << QByteArray() << "hang up" << false << QStringList{"Bob Brand", "Cleo Cruz", guest};
}

void TestCalls::takesPartWhileInTheCall()
{
    QFETCH(QByteArray, account);
    QFETCH(QString, ending);
    QFETCH(bool, controllable);
    QFETCH(QStringList, listed);
    prepare(false);
    QVERIFY(enter(account));
    const QStringList before = participantsOf("70001");
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut("70001", account != "bob"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);

    QCOMPARE(participantsOf("70001"), listed);
    QCOMPARE(m_manager->conferenceControllable(), controllable);

    if (ending == "hang up") {
        QVERIFY(m_manager->hangUp());
    } else if (ending == "far end") {
        kd::sdk::currentEngineControl()->injectRemoteHangUp(0);
    } else {
        CKDSdkManager::releaseInstance();
        // Released, the engine has left before it went.
        QCOMPARE(participantsOf("70001").size(), before.size() - (account == "bob" ? 1 : 0));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(participantsOf("70001").size(), before.size() - (account == "bob" ? 1 : 0),
                              kdtest::kStateWaitMs);
    QVERIFY(!m_manager->conferenceControllable());
}

void TestCalls::callKeepsItsPlace_data()
{
    QTest::addColumn<QByteArray>("account"); // empty: a guest
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("listedAs");
    QTest::newRow("guest") << QByteArray() << QByteArray("70001") << QSysInfo::machineHostName();
    QTest::newRow("member, its password guessed by others")
        << QByteArray("bob") << QByteArray("70002*4711") << "Bob Brand";
}

// A call keeps its place at the server for as long as it lasts: its engine
// asks about the meeting more often than the server lets a silent entry
// stay. A member gets in while others have guessed the password too often.
void TestCalls::callKeepsItsPlace()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, number);
    QFETCH(QString, listedAs);
    prepare(false);
    QVERIFY(enter(account));
    m_http->setPasswordAttemptLimit(1, 1, std::chrono::minutes(1));
    QNetworkRequest guess(QUrl(m_http->baseUrl() + "/api/engine/v1/meetings/70002/password"));
    guess.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *guessed = m_network.post(guess, QByteArray(R"({"password": "0000"})"));
    QSignalSpy answered(guessed, &QNetworkReply::finished);
    QVERIFY(guessed->isFinished() || answered.wait(kdtest::kStateWaitMs));
    guessed->deleteLater();
    QCOMPARE(guessed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);

    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    const QString meeting = QString::fromLatin1(number.left(5));
    QVERIFY(participantsOf(meeting).contains(listedAs));

    // Two questions after the clock moved: the later one came after it, and was answered.
    const std::string stateRoute = "/meetings/" + meeting.toStdString() + "/state";
    const size_t asked = m_http->requestsTo(stateRoute).size();
    m_store.advanceClock(CConfStore::kPresenceTimeout * 3 / 4);
    QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
    m_store.advanceClock(CConfStore::kPresenceTimeout * 3 / 4);
    QVERIFY2(participantsOf(meeting).contains(listedAs), qPrintable(participantsOf(meeting).join(", ")));
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestCalls::remoteVideoFollowsTheMeeting_data()
{
    QTest::addColumn<QByteArray>("account"); // empty: a guest
    QTest::addColumn<QByteArray>("number");
    // Who else is in the meeting when the caller gets in.
    QTest::addColumn<int>("others");
    // The name the caller is listed under, which one who joins later gives too.
    QTest::addColumn<QString>("callersName");
    QTest::addColumn<bool>("serverFailsMeanwhile");
    QTest::newRow("guest") << QByteArray() << QByteArray("70001") << 2 << QSysInfo::machineHostName() << false;
    QTest::newRow("member listed before, the server failing")
        << QByteArray("bob") << QByteArray("70001") << 1 << "Bob Brand" << true;
    QTest::newRow("first in a meeting with a password")
        << QByteArray("bob") << QByteArray("70002*4711") << 0 << "Bob Brand" << false;
}

// The remote video shows who is in the meeting as the server lists them,
// within a few seconds of each join and leave, never the caller itself (not
// even when another gives the same name), nor the meeting's name in place of
// people. A server that fails to say leaves the picture as it was.
void TestCalls::remoteVideoFollowsTheMeeting()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, number);
    QFETCH(int, others);
    QFETCH(QString, callersName);
    QFETCH(bool, serverFailsMeanwhile);
    prepare(false);
    QVERIFY(enter(account));
    QWidget remote;
    remote.resize(320, 180);
    remote.show();
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->setRemoteVideoWindow(remote.winId()));
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    const auto tiles = [control, &remote] {
        const kd::sdk::KDRenderStats stats = control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        return stats.window == uint64_t(remote.winId()) && stats.framesPainted > 0 ? stats.tiles : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others, kdtest::kStateWaitMs);

    const QString meeting = QString::fromLatin1(number.left(5));
    const QString password = QString::fromLatin1(number.mid(6));
    const CResult joined = m_store.joinMeeting(
        QString(), meeting, QJsonDocument(QJsonObject{{"displayName", callersName}, {"password", password}}).toJson());
    QCOMPARE(joined.errorCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others + 1, kdtest::kStateWaitMs);

    const std::string listRoute = "/meetings/" + meeting.toStdString() + "/participants";
    if (serverFailsMeanwhile) {
        m_http->addFault(CFault{listRoute, CFault::Kind::Http500, 0, -1});
    }
    const size_t asked = m_http->requestsTo(listRoute).size();
    const QJsonObject leaving{{"participantId", joined.value.toObject().value("participantId")}};
    QCOMPARE(m_store.leaveMeeting(meeting, QJsonDocument(leaving).toJson()).errorCode, 0);
    if (serverFailsMeanwhile) {
        QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(listRoute).size() >= asked + 2, kdtest::kStateWaitMs);
        QCOMPARE(tiles(), others + 1);
        m_http->clearFaults();
    }
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others, kdtest::kStateWaitMs);
    QVERIFY(m_manager->hangUp());
}

// While a meeting's password is being guessed, a guest who knows it is
// refused for a while and hears from the server how long; a member of the
// meeting, signed in, is not held back.
void TestCalls::guessedPasswordTellsWhenToTryAgain()
{
    prepare(false);
    m_http->setPasswordAttemptLimit(2, 5, std::chrono::minutes(1));
    AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    const QByteArray server = "@127.0.0.1:" + QByteArray::number(m_http->port());
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    for (const char *guess : {"1111", "2222"}) {
        QVERIFY(m_manager->dialOut(QByteArray("70002*" + QByteArray(guess) + server).constData(), true));
        checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_SERVER, kd::sdk::KD_SERVER_ERROR_WRONG_MEETING_PASSWORD);
        ended.clear();
        errors.clear();
    }
    QVERIFY(m_manager->dialOut(QByteArray("70002*4711" + server).constData(), true));
    checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_SERVER, kd::sdk::KD_SERVER_ERROR_TOO_MANY_ATTEMPTS);
    for (const KDError &reason : {ended.at(0).at(0).value<KDCallInfo>().err, errors.at(0).at(0).value<KDError>()}) {
        QCOMPARE(reason.params.size(), size_t(1));
        const int seconds = QString::fromStdString(reason.params.front()).toInt();
        QVERIFY2(seconds >= 1 && seconds <= 60, reason.params.front().c_str());
    }

    QVERIFY(!signIn(kdtest::kBob.name, kdtest::kBob.password).token.empty());
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut("70002*4711", true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->hangUp());
}

QTEST_MAIN(TestCalls)
#include "tst_calls.moc"
