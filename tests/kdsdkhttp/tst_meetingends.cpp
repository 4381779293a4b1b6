#include <QJsonDocument>
#include <QtTest>

#include "httpbackendfixture.h"

using namespace kd::engine;
using confserver::CFault;
using kd_app::models::CKDSdkManager;

// A meeting that ends at the server ends what the engine does in it: the
// call, the wait in its queue, its ring, and a dial into it again; only the
// server's word ends them.
class TestMeetingEnds : public CHttpBackendFixture
{
    Q_OBJECT

private slots:
    void callEndsWithTheMeeting_data();
    void callEndsWithTheMeeting();
    void queueEndsWithTheMeeting_data();
    void queueEndsWithTheMeeting();
    void ringFromTheServer_data();
    void ringFromTheServer();
    void rejoinOfAnEndedMeeting_data();
    void rejoinOfAnEndedMeeting();
};

void TestMeetingEnds::callEndsWithTheMeeting_data()
{
    QTest::addColumn<bool>("guest");
    QTest::addColumn<QByteArray>("number");
    // How the organiser ends the meeting over the REST API; empty: it runs on.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("serverCannotSay");
    QTest::addColumn<bool>("ends");
    const QString terminate = "meetings/1/control/terminate";
    QTest::newRow("terminated by its host")
        << false << QByteArray("70001") << QByteArray("PUT") << terminate << false << true;
    QTest::newRow("guest's meeting terminated")
        << true << QByteArray("70001") << QByteArray("PUT") << terminate << false << true;
    QTest::newRow("deleted before its start")
        << false << QByteArray("70003") << QByteArray("DELETE") << QString("meetings/3") << false << true;
    QTest::newRow("still running") << false << QByteArray("70001") << QByteArray() << QString() << false << false;
    QTest::newRow("server cannot say") << false << QByteArray("70001") << QByteArray("PUT") << terminate << true
                                       << false;
}

// A meeting ended at the server ends the call in it, as a far end that hangs
// up with a reason does; only the server's word ends it.
void TestMeetingEnds::callEndsWithTheMeeting()
{
    QFETCH(bool, guest);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, verb);
    QFETCH(QString, resource);
    QFETCH(bool, serverCannotSay);
    QFETCH(bool, ends);
    prepare(false);
    // Alice organises the meetings; a guest's meeting she ends from elsewhere.
    std::string organiser = m_store.issueToken(1).toStdString();
    if (guest) {
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    } else {
        organiser = signIn(kdtest::kAlice.name, kdtest::kAlice.password).token;
        QVERIFY(!organiser.empty());
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    const std::string stateRoute = "/meetings/" + number.toStdString() + "/state";
    const size_t asked = m_http->requestsTo(stateRoute).size();
    if (!verb.isEmpty()) {
        QCOMPARE(restStatus(verb, resource, organiser), 204);
    }

    if (ends) {
        checkEndedWithTheMeeting(ended, errors);
        return;
    }
    // A second question after the end came means the first answer was read,
    // and the call goes on.
    QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
    QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestMeetingEnds::queueEndsWithTheMeeting_data()
{
    QTest::addColumn<QByteArray>("number");
    // How the organiser ends the meeting while the caller waits; empty: it runs on.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("serverCannotSay");
    // Queues long enough that only the end of the meeting ends them in time.
    QTest::newRow("terminated while waiting")
        << QByteArray("70005") << QByteArray("PUT") << QString("meetings/5/control/terminate") << false;
    QTest::newRow("deleted while waiting")
        << QByteArray("70006") << QByteArray("DELETE") << QString("meetings/6") << false;
    QTest::newRow("still running") << QByteArray("70004") << QByteArray() << QString() << false;
    QTest::newRow("server cannot say") << QByteArray("70004") << QByteArray() << QString() << true;
}

// A caller waiting in a meeting's queue never gets into a meeting that is
// over: the dial ends as the meeting did, without a call; a meeting that runs
// on is asked about before the call begins, and only the server's word ends it.
void TestMeetingEnds::queueEndsWithTheMeeting()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, verb);
    QFETCH(QString, resource);
    QFETCH(bool, serverCannotSay);
    prepare(false);
    const std::string organiser = signIn(kdtest::kAlice.name, kdtest::kAlice.password).token;
    QVERIFY(!organiser.empty());
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    QSignalSpy waiting(m_manager, &CKDSdkManager::eventWaitQueue);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), kdtest::kStateWaitMs);

    if (!verb.isEmpty()) {
        QCOMPARE(restStatus(verb, resource, organiser), 204);
        checkEndedWithTheMeeting(ended, errors);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(connected.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(ended.count(), 0);
    // The call's first request about its meeting is its network rating; the
    // question whether the meeting still runs came before the call began.
    // The rating is asked for from the engine's own thread once the call is
    // connected: it may come after the event.
    const QString meeting = "/meetings/" + QString::fromLatin1(number);
    QStringList asked;
    const auto ratedAfterJoin = [&] {
        asked.clear();
        for (const std::string &target : m_http->requestsTo(meeting.toStdString())) {
            const QString path = QString::fromStdString(target).section('?', 0, 0);
            asked << path.mid(path.indexOf(meeting) + meeting.size());
        }
        const int joined = asked.indexOf("/join");
        return joined >= 0 && asked.indexOf(QString(), joined) > joined;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ratedAfterJoin(), qPrintable(asked.join(' ')), kdtest::kStateWaitMs);
    const int rated = asked.indexOf(QString(), asked.indexOf("/join"));
    QCOMPARE(asked.at(rated - 1), QString("/state"));
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestMeetingEnds::ringFromTheServer_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("password"); // the answer's
    QTest::addColumn<bool>("serverCannotSay");
    QTest::addColumn<bool>("terminated"); // the organiser ends the meeting while it rings
    QTest::addColumn<bool>("answered");
    // How the call ends: 0 it connects, else the error's type and code.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    using namespace kd::sdk;
    const int call = KD_ERROR_TYPE_CALL;
    const int server = KD_ERROR_TYPE_SERVER;
    const int ended = KD_CALL_END_MEETING_ENDED;
    QTest::newRow("answered: joins its meeting") << QByteArray("70001") << "" << false << false << true << 0 << 0;
    QTest::newRow("answered: the join's own refusal") << QByteArray("70002") << "" << false << false << true << server
                                                      << int(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED);
    QTest::newRow("answered with the meeting's password")
        << QByteArray("70002") << "4711" << false << false << true << 0 << 0;
    QTest::newRow("answered with a wrong password") << QByteArray("70002") << "1234" << false << false << true << server
                                                    << int(KD_SERVER_ERROR_WRONG_MEETING_PASSWORD);
    QTest::newRow("its meeting ends while it rings")
        << QByteArray("70001") << "" << false << true << false << call << ended;
    QTest::newRow("answered after its meeting ended")
        << QByteArray("70001") << "" << false << true << true << call << ended;
    // Only the server's word ends a ring; the answer hears what the join hears.
    QTest::newRow("server cannot say") << QByteArray("70001") << "" << true << true << true << call << ended;
}

// A ring from the server invites into a meeting: answering it joins the
// meeting there as a dial does, and a meeting that ends takes its ring along.
void TestMeetingEnds::ringFromTheServer()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, password);
    QFETCH(bool, serverCannotSay);
    QFETCH(bool, terminated);
    QFETCH(bool, answered);
    QFETCH(int, type);
    QFETCH(int, code);
    prepare(false);
    // Alice organises the meetings and is in none of them yet.
    QVERIFY(!signIn(kdtest::kAlice.name, kdtest::kAlice.password).token.empty());
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    QSignalSpy incoming(m_manager, &CKDSdkManager::eventCallIncoming);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    const QJsonObject ring{{"account", "alice"}, {"from", "Bob Brand"}, {"number", QString::fromLatin1(number)}};
    QVERIFY(!m_store.ring(QJsonDocument(ring).toJson()).isError());
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), 1, kdtest::kStateWaitMs);
    const QStringList before = participantsOf(QString::fromLatin1(number));

    if (terminated) {
        const std::string stateRoute = "/meetings/" + number.toStdString() + "/state";
        const size_t asked = m_http->requestsTo(stateRoute).size();
        QVERIFY(m_store.terminateMeeting(m_store.issueToken(1), "1").noContent);
        if (serverCannotSay) {
            // Asked twice since: the first answer was read, and it rings on.
            QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
            QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(ended.count(), 0);
        }
    }
    if (answered) {
        // Its meeting may have been seen to end first: then there is nothing
        // to answer. A password goes with a dial into the ringing meeting.
        if (password.isEmpty()) {
            m_manager->acceptCall(true);
        } else {
            m_manager->dialOut(QByteArray(number + '*' + password.toUtf8()).constData(), true);
        }
    }
    if (type == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
        const KDCallInfo call = connected.at(0).at(0).value<KDCallInfo>();
        QCOMPARE(call.peer, std::string(number == "70001" ? "Standup" : "Board"));
        QCOMPARE(participantsOf(QString::fromLatin1(number)), before + QStringList{"Alice Archer"});
        QVERIFY(m_manager->hangUp());
        QTRY_COMPARE_WITH_TIMEOUT(participantsOf(QString::fromLatin1(number)), before, kdtest::kStateWaitMs);
        QCOMPARE(errors.count(), 0);
        return;
    }
    checkEndedWith(ended, errors, type, code);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!participantsOf(QString::fromLatin1(number)).contains("Alice Archer"));
}

void TestMeetingEnds::rejoinOfAnEndedMeeting_data()
{
    QTest::addColumn<bool>("guest");
    QTest::addColumn<bool>("joinedBefore");
    // What the server has forgotten since: "meeting" what it kept of the
    // meeting (not its number), "number" that too.
    QTest::addColumn<QString>("forgotten");
    // "state" the server cannot say whether it ended; "answer" it answers the
    // dial as for a number it never had (4205), once.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    using namespace kd::sdk;
    const int call = KD_ERROR_TYPE_CALL;
    const int ended = KD_CALL_END_MEETING_ENDED;
    const int server = KD_ERROR_TYPE_SERVER;
    const int missing = KD_SERVER_ERROR_MEETING_UNAVAILABLE;
    QTest::newRow("member") << false << true << ""
                            << "" << call << ended;
    QTest::newRow("member, meeting forgotten") << false << true << "meeting"
                                               << "" << call << ended;
    QTest::newRow("guest") << true << true << ""
                           << "" << call << ended;
    QTest::newRow("guest, meeting forgotten") << true << true << "meeting"
                                              << "" << call << ended;
    // After a restart of the client: the server's word alone tells.
    QTest::newRow("never joined") << false << false << ""
                                  << "" << call << ended;
    QTest::newRow("guest, never joined") << true << false << "meeting"
                                         << "" << call << ended;
    QTest::newRow("server cannot say") << false << true << ""
                                       << "state" << call << ended;
    QTest::newRow("answered as no meeting, joined before") << false << true << ""
                                                           << "answer" << call << ended;
    // Nobody can tell any more: the user reads the server's words.
    QTest::newRow("answered as no meeting") << false << false << ""
                                            << "answer" << server << missing;
    QTest::newRow("number forgotten") << false << false << "number"
                                      << "" << server << missing;
    QTest::newRow("number forgotten, joined before") << false << true << "number"
                                                     << "" << server << missing;
}

// Dialling a meeting again after it ended: the user hears that it ended,
// whether the server still keeps it or not, and no call begins.
void TestMeetingEnds::rejoinOfAnEndedMeeting()
{
    QFETCH(bool, guest);
    QFETCH(bool, joinedBefore);
    QFETCH(QString, forgotten);
    QFETCH(QString, fault);
    QFETCH(int, type);
    QFETCH(int, code);
    prepare(false);
    QByteArray number = "70001";
    if (guest) {
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
        number += "@127.0.0.1:" + QByteArray::number(m_http->port());
    } else {
        QVERIFY(!signIn(kdtest::kBob.name, kdtest::kBob.password).token.empty());
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    if (joinedBefore) {
        QVERIFY(m_manager->dialOut(number.constData(), true));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
        QVERIFY(m_manager->hangUp());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        // It has left the meeting at the server: a fault below is for the dial.
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    }
    const QString organiser = m_store.issueToken(1);
    QVERIFY(m_store.terminateMeeting(organiser, "1").noContent);
    if (!forgotten.isEmpty()) {
        // Another meeting of the organiser ends, and only the newest ended one is kept.
        m_store.setEndedMeetingsKept(1, 1);
        if (forgotten == "number") {
            m_store.setEndedNumbersKept(1);
        }
        QVERIFY(m_store.terminateMeeting(organiser, "4").noContent);
        QCOMPARE(m_store.terminateMeeting(organiser, "1").errorCode, confserver::codes::kMeetingMissing);
    }
    if (fault == "state") {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    } else if (fault == "answer") {
        m_http->addFault(
            CFault{"/meetings/70001", CFault::Kind::ErrorCode, kd::sdk::KD_SERVER_ERROR_MEETING_UNAVAILABLE, 1});
    }
    ended.clear();
    errors.clear();

    QVERIFY(m_manager->dialOut(number.constData(), true));
    checkEndedWith(ended, errors, type, code);
    QCOMPARE(connected.count(), joinedBefore ? 1 : 0);
    if (type == kd::sdk::KD_ERROR_TYPE_SERVER && fault.isEmpty()) {
        QCOMPARE(errors.at(0).at(0).value<KDError>().msg, std::string("The meeting does not exist"));
    }
}

QTEST_MAIN(TestMeetingEnds)
#include "tst_meetingends.moc"
