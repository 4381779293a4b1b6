#include <atomic>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "heldport.h"
#include "statewait.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "helpers/cnetworkline.h"
#include "models/clinguist.h"
#include "models/cserverchange.h"
#include "models/cucmapimanager.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::models::CLinguist;
using kd_app::models::CServerChange;
using kd_app::models::CUCMApiManager;

Q_DECLARE_METATYPE(CFault::Kind)

namespace {

// How a change settled. The change goes as it settles: what a test asks of
// it is taken in its signal, while it is still there.
struct CSettling
{
    explicit CSettling(CServerChange *change)
    {
        QObject::connect(change, &CServerChange::settled, change, [this, change](int outcome) {
            outcomes << outcome;
            readBack = change->wasReadBack();
        });
    }
    QList<int> outcomes;
    bool readBack = false;
};

} // namespace

class TestUcmApiManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void succeeds_data();
    void succeeds();
    void faultsNeverHang_data();
    void faultsNeverHang();
    void changesAreToldAsTheServerTookThem_data();
    void changesAreToldAsTheServerTookThem();
    void changeIsSentOnceWhenItsConnectionCloses_data();
    void changeIsSentOnceWhenItsConnectionCloses();
    void changeWithoutATurnIsReported();
    void refusedParametersAreNamed_data();
    void refusedParametersAreNamed();
    void expiredTokenIsRefreshed();
    void blankTokenOrIdSendsNothing();
    void secondMeetingsQueryWaitsForTheFirst();
    void participantsQueryDuringAnotherSendsNothing();
    void refusedQueryKeepsTheServer();
    void answersAfterTheAnswerTimeAreTaken_data();
    void answersAfterTheAnswerTimeAreTaken();
    void idsAndTokensStayInTheirPlace();
    void errorsOfObjectReplies();
    void verifiesCertificatesAndSchemes();
    void retranslatesErrorTexts();
    void answersWithoutEndAreCut_data();
    void answersWithoutEndAreCut();

private:
    CUCMApiManager *api() { return CUCMApiManager::getInstance(); }
    QString refreshToken(const QString &token);
    // The next request on the route is answered 400 ms late.
    void delayNextReply(const std::string &route);
    // A meeting of user 1's, an hour from now.
    static ucmconferenceRequest planningMeeting();
    // One of the meeting requests of the meetings pages, sent to url; the
    // change sent, if one was.
    CServerChange *sendMeetingRequest(const QString &operation, const QString &url,
                                      const ucmconferenceRequest &meeting);

    std::unique_ptr<CConfStore> m_store;
    std::unique_ptr<CConfServer> m_server;
    QString m_url;
    QString m_token;
};

void TestUcmApiManager::initTestCase()
{
    // One server for all cases: stopping one waits for its idle connections.
    m_store = std::make_unique<CConfStore>();
    m_server = std::make_unique<CConfServer>(*m_store);
    QVERIFY(m_server->start());
    m_url = m_server->baseUrl();
}

void TestUcmApiManager::init()
{
    QVERIFY(m_store->loadSeed(kdtest::smallOrganisation()));
    m_server->clearFaults();
    m_token = m_store->issueToken(1);
    CServerChange::setAskAgainInterval(50);
}

void TestUcmApiManager::cleanup()
{
    // A change still asking what the server holds ends once it answers, and
    // leaves the next test free to send one of its subject.
    m_server->clearFaults();
    QTRY_COMPARE(CServerChange::pendingSubjects(), QStringList());
    CUCMApiManager::setReplyTimeout(CUCMApiManager::kReplyTimeoutMs);
    CUCMApiManager::setAnswerBound(CUCMApiManager::kAnswerBoundMs);
}

void TestUcmApiManager::succeeds_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation :
         {"users", "user", "contacts", "postContact", "deleteContact", "conferences", "postConference", "putConference",
          "deleteConference", "terminateConference", "participants"}) {
        QTest::newRow(operation) << QString::fromLatin1(operation);
    }
}

void TestUcmApiManager::succeeds()
{
    QFETCH(QString, operation);
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    ucmconferenceRequest meeting;
    meeting.name = QStringLiteral("Planning ✓");
    meeting.startTime = QDateTime::currentMSecsSinceEpoch() + 3600000;
    meeting.duration = 1800000;
    meeting.userIds = {1, 3};

    std::unique_ptr<QSignalSpy> success;
    std::function<void()> check;
    if (operation == "users") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_getUsers_succeed);
        api()->getUsers(m_url, m_token);
        check = [this] {
            QCOMPARE(api()->getUserList().size(), 3);
            QCOMPARE(api()->getUserList().at(0).displayName, QStringLiteral("Alice Ärger"));
            QCOMPARE(api()->getUserList().at(0).imageURL, m_url + "/userFiles/avatar/1.jpg");
        };
    } else if (operation == "user") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_getUser_succeed);
        api()->getUser(m_url, m_token, "3");
        check = [this] { QCOMPARE(api()->getUserInfo().name, QStringLiteral("carol")); };
    } else if (operation == "contacts") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_getContacts_succeed);
        api()->getContacts(m_url, m_token);
        check = [this] {
            QCOMPARE(api()->getContactList().size(), 1);
            QCOMPARE(api()->getContactList().at(0).userId, 2);
        };
    } else if (operation == "postContact") {
        api()->getContacts(m_url, m_token);
        QTRY_COMPARE(api()->getContactList().size(), 1);
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_addContact_succeed);
        api()->postContact(m_url, m_token, 3);
        check = [this] {
            QCOMPARE(api()->getAddedContact().userId, 3);
            QCOMPARE(api()->getContactList().size(), 2);
            QCOMPARE(m_store->contacts(m_token).value.toArray().size(), 2);
        };
    } else if (operation == "deleteContact") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_deleteContact_succeed);
        api()->deleteContact(m_url, m_token, "1", "2");
        check = [this] {
            QCOMPARE(api()->getDeletedContactId(), QStringLiteral("2"));
            QCOMPARE(m_store->contacts(m_token).value.toArray().size(), 0);
        };
    } else if (operation == "conferences") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_getConferences_succeed);
        api()->getConferences(m_url, m_token);
        check = [this] {
            QCOMPARE(api()->getConferenceList().size(), 3);
            QCOMPARE(api()->getConferenceList().at(0).status, QStringLiteral("ONGOING"));
            QCOMPARE(api()->getConferenceList().at(0).userIds, (QList<int>{1, 2}));
        };
    } else if (operation == "postConference") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_addConference_succeed);
        api()->postConference(m_url, m_token, meeting);
        check = [this, meeting] {
            const QJsonArray meetings = m_store->meetings(m_token).value.toArray();
            QCOMPARE(meetings.size(), 4);
            QCOMPARE(meetings.last().toObject().value("name").toString(), meeting.name);
        };
    } else if (operation == "putConference") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_putConference_succeed);
        meeting.id = 2;
        meeting.numericId = 70002;
        meeting.startTime = QDateTime::currentMSecsSinceEpoch();
        api()->putConference(m_url, m_token, meeting);
        check = [this] {
            const QJsonObject edited = m_store->meetings(m_token).value.toArray().at(1).toObject();
            QCOMPARE(edited.value("name").toString(), QStringLiteral("Planning ✓"));
            QCOMPARE(edited.value("status").toString(), QStringLiteral("ONGOING"));
        };
    } else if (operation == "deleteConference") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_deleteConference_succeed);
        api()->deleteConference(m_url, m_token, "2");
        check = [this] { QCOMPARE(m_store->meetings(m_token).value.toArray().size(), 2); };
    } else if (operation == "terminateConference") {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_terminateConference_succeed);
        api()->terminateConference(m_url, m_token, "1");
        check = [this] { QCOMPARE(m_store->participants(m_token, "70001").errorCode, 3070); };
    } else {
        success = std::make_unique<QSignalSpy>(api(), &CUCMApiManager::signal_getParticipants_succeed);
        api()->getParticipants(m_url, m_token, "70001*1234@meet.example");
        check = [this] {
            QCOMPARE(api()->getParticipantList().size(), 2);
            QCOMPARE(api()->getParticipantList().at(1).name, QStringLiteral("Bob"));
            QVERIFY(api()->getParticipantList().at(1).avatarUrl.startsWith(m_url + "/userFiles/avatar/2.jpg?v="));
        };
    }
    QTRY_COMPARE_WITH_TIMEOUT(success->count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(errors.count(), 0);
    check();
}

void TestUcmApiManager::faultsNeverHang_data()
{
    QTest::addColumn<CFault::Kind>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("errorText");
    // Why the list could not be read, as the meetings page says it; none
    // for a refusal, which says so itself.
    QTest::addColumn<QString>("unread");

    const QString noAnswer = "The server did not answer, please try again later(7).";
    const QString failed = "The server could not carry out the request, please try again later(500).";
    // Past the bound of an answer (shortened here): given up, read again later.
    QTest::newRow("slower than the bound") << CFault::Kind::Delay << 4000 << -1 << QString() << noAnswer;
    QTest::newRow("known error code") << CFault::Kind::ErrorCode << 1999 << 1999 << "Internal error(%1)." << QString();
    QTest::newRow("unknown error code") << CFault::Kind::ErrorCode << 4242 << 4242 << "Injected error(%1)" << QString();
    // The client's own certificate failure uses this number too.
    QTest::newRow("unknown code 6") << CFault::Kind::ErrorCode << CUCMApiManager::kCertificateErrorCode
                                    << CUCMApiManager::kCertificateErrorCode << "Injected error(%1)" << QString();
    QTest::newRow("status 500") << CFault::Kind::Http500 << 0 << -1 << QString() << failed;
    QTest::newRow("status 500, empty") << CFault::Kind::Status << 500 << -1 << QString() << failed;
    // A gateway in front of a server that is down answers for it.
    QTest::newRow("empty 503") << CFault::Kind::Status << 503 << -1 << QString() << noAnswer;
    QTest::newRow("not JSON") << CFault::Kind::NotJson << 0 << -1 << QString()
                              << "The server's answer could not be read, please try again later(200).";
    QTest::newRow("dropped connection") << CFault::Kind::Drop << 0 << -1 << QString() << noAnswer;
}

void TestUcmApiManager::faultsNeverHang()
{
    QFETCH(CFault::Kind, kind);
    QFETCH(int, value);
    QFETCH(int, errorCode);
    QFETCH(QString, errorText);
    QFETCH(QString, unread);

    // The cached list must survive a failed query.
    QSignalSpy listed(api(), &CUCMApiManager::signal_getConferences_succeed);
    api()->getConferences(m_url, m_token);
    QTRY_COMPARE(listed.count(), 1);
    QCOMPARE(api()->getConferenceList().size(), 3);

    CFault fault;
    fault.route = "/meetings";
    fault.kind = kind;
    fault.value = value;
    m_server->addFault(fault);
    QSignalSpy success(api(), &CUCMApiManager::signal_getConferences_succeed);
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy failed(api(), &CUCMApiManager::signal_getConferences_failed);
    CUCMApiManager::setAnswerBound(1500);
    api()->getConferences(m_url, m_token);
    if (errorCode >= 0) {
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toInt(), errorCode);
        QCOMPARE(errors.at(0).at(1).toString(), errorText);
    } else {
        // No box: the list is read again every few seconds.
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), unread);
        QCOMPARE(errors.count(), 0);
    }
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), unread.isEmpty() ? 0 : 1);
    QCOMPARE(success.count(), 0);
    QCOMPARE(api()->getConferenceList().size(), 3);
}

CServerChange *TestUcmApiManager::sendMeetingRequest(const QString &operation, const QString &url,
                                                     const ucmconferenceRequest &meeting)
{
    if (operation == "post") {
        return api()->postConference(url, m_token, meeting);
    }
    if (operation == "put") {
        ucmconferenceRequest edited = meeting;
        edited.id = 2;
        edited.numericId = 70002;
        return api()->putConference(url, m_token, edited);
    }
    if (operation == "delete") {
        return api()->deleteConference(url, m_token, "2");
    }
    if (operation == "terminate") {
        return api()->terminateConference(url, m_token, "1");
    }
    api()->getConferences(url, m_token);
    return nullptr;
}

ucmconferenceRequest TestUcmApiManager::planningMeeting()
{
    ucmconferenceRequest meeting;
    meeting.name = QStringLiteral("Planning");
    meeting.startTime = QDateTime::currentMSecsSinceEpoch() + 3600000;
    meeting.duration = 1800000;
    meeting.userIds = {1};
    return meeting;
}

void TestUcmApiManager::changesAreToldAsTheServerTookThem_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<CFault::Kind>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<int>("errorCode"); // -1: none told
    QTest::addColumn<QString>("errorText");

    const QString noAnswer = "The server did not answer, please try again later(%1).";
    // Not the words of an answer that cannot be read: the server failed.
    const QString failed = "The server could not carry out the request, please try again later(%1).";
    const int none = CUCMApiManager::kNoAnswerErrorCode;
    const CFault::Kind unused = CFault::Kind::Delay;
    const int notMade = CServerChange::NotMade;
    const int refused = CServerChange::Refused;
    // Nothing listens: the server certainly never had the change.
    for (const char *operation : {"post", "put", "delete", "terminate"}) {
        QTest::addRow("%s, server stopped", operation)
            << operation << true << unused << 0 << notMade << false << none << noAnswer;
    }
    // The server's own failure is its answer.
    QTest::newRow("post, status 500") << "post" << false << CFault::Kind::Http500 << 0 << refused << false << 500
                                      << failed;
    QTest::newRow("delete, empty 500") << "delete" << false << CFault::Kind::Status << 500 << refused << false << 500
                                       << failed;
    QTest::newRow("put, empty 404") << "put" << false << CFault::Kind::Status << 404 << refused << false << 404
                                    << failed;
    // A success the client cannot read, a gateway's word for the server, a
    // cut: the server may have made the change; it is read back, and here
    // the server does not have it (the fault stood in for its route).
    QTest::newRow("put, not JSON") << "put" << false << CFault::Kind::NotJson << 0 << notMade << true << -1
                                   << QString();
    QTest::newRow("delete, empty 502") << "delete" << false << CFault::Kind::Status << 502 << notMade << true << -1
                                       << QString();
    QTest::newRow("post, empty 503") << "post" << false << CFault::Kind::Status << 503 << notMade << true << -1
                                     << QString();
    QTest::newRow("put, empty 504") << "put" << false << CFault::Kind::Status << 504 << notMade << true << -1
                                    << QString();
    QTest::newRow("terminate, dropped") << "terminate" << false << CFault::Kind::Drop << 0 << notMade << true << -1
                                        << QString();
}

// What the REST client tells of each change, by how the server took it.
void TestUcmApiManager::changesAreToldAsTheServerTookThem()
{
    QFETCH(QString, operation);
    QFETCH(bool, stopped);
    QFETCH(CFault::Kind, kind);
    QFETCH(int, value);
    QFETCH(int, outcome);
    QFETCH(bool, readBack);
    QFETCH(int, errorCode);
    QFETCH(QString, errorText);

    const QString url = stopped ? QString("http://127.0.0.1:%1").arg(kdtest::heldPort()) : m_url;
    if (!stopped) {
        // The change's request only; what the client reads back is answered.
        CFault fault;
        fault.route = operation == "terminate" ? "/control/terminate" : "/api/rest/v2.0/meetings";
        fault.kind = kind;
        fault.value = value;
        fault.times = 1;
        m_server->addFault(fault);
    }
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    CServerChange *change = sendMeetingRequest(operation, url, planningMeeting());
    QVERIFY(change);
    const CSettling settled(change);
    const QString subject = change->subject();
    QTRY_COMPARE(settled.outcomes.size(), 1);
    QCOMPARE(settled.outcomes.at(0), outcome);
    QCOMPARE(settled.readBack, readBack);
    QVERIFY(!CServerChange::pending(subject));
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), errorCode < 0 ? 0 : 1);
    if (errorCode >= 0) {
        QCOMPARE(errors.at(0).at(0).toInt(), errorCode);
        QCOMPARE(errors.at(0).at(1).toString(), errorText);
    }
    // Nothing was changed behind the user's back.
    QCOMPARE(m_store->meetings(m_token).value.toArray().size(), 3);
}

namespace {

// Takes each change and closes its connection without a word of answer, as
// a server that fails (or restarts) just after it took the request; answers
// a read with an empty list. Counts the changes that reach it.
class CSilentServer : public QTcpServer
{
public:
    CSilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int changes() const { return m_changes; }

private:
    void take(QTcpSocket *socket)
    {
        QByteArray &head = m_heads[socket];
        head += socket->readAll();
        const int end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (!head.isEmpty() && !QChar(head.at(0)).isLetter()) {
                socket->abort();
            }
            return;
        }
        const bool read = head.startsWith("GET ");
        const int length = QRegularExpression("Content-Length: *([0-9]+)", QRegularExpression::CaseInsensitiveOption)
                               .match(head)
                               .captured(1)
                               .toInt();
        if (head.size() < end + 4 + length) {
            return;
        }
        const bool change = head.startsWith("POST ") || head.startsWith("PUT ") || head.startsWith("DELETE ");
        m_heads.remove(socket);
        if (read) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]");
            return;
        }
        // Not HTTP (the client asking whether a TLS server listens) counts
        // for nothing.
        m_changes += change ? 1 : 0;
        socket->abort();
    }

    int m_changes = 0;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

} // namespace

void TestUcmApiManager::changeIsSentOnceWhenItsConnectionCloses_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"post", "put", "delete", "terminate", "postContact", "deleteContact"}) {
        QTest::newRow(operation) << QString::fromLatin1(operation);
    }
}

// The connection closes before any answer: the server may have taken the
// change, so the change goes once, whatever its verb (Qt would send it again
// on a new connection), and the client asks what the server holds.
void TestUcmApiManager::changeIsSentOnceWhenItsConnectionCloses()
{
    QFETCH(QString, operation);
    CSilentServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    CServerChange *change = nullptr;
    if (operation == "postContact") {
        change = api()->postContact(url, m_token, 3);
    } else if (operation == "deleteContact") {
        change = api()->deleteContact(url, m_token, "1", "2");
    } else {
        change = sendMeetingRequest(operation, url, planningMeeting());
    }
    QVERIFY(change);
    const CSettling settled(change);
    QTRY_COMPARE(settled.outcomes.size(), 1);
    QVERIFY(settled.readBack);
    QCOMPARE(silent.changes(), 1);
    QCOMPARE(errors.count(), 0);
}

// The requests to a server take turns on one connection: a change whose
// turn never came within the bound of its answer (a slow request of another
// kind kept the connection) never went, is told so, and never goes late.
void TestUcmApiManager::changeWithoutATurnIsReported()
{
    CFault slow;
    slow.route = "/users";
    slow.kind = CFault::Kind::Delay;
    slow.value = 2 * CUCMApiManager::kReplyTimeoutMs;
    m_server->addFault(slow);
    QObject holding;
    QPointer<QNetworkReply> held;
    kd_app::helpers::CNetworkLine::instance().take(
        QUrl(m_url), &holding, 4 * CUCMApiManager::kReplyTimeoutMs, [this, &held](QNetworkAccessManager &manager) {
            held = manager.get(QNetworkRequest(QUrl(m_url + "/api/rest/v2.0/users?token=" + m_token)));
            return held.data();
        });
    QVERIFY(held);
    const auto freeTheLine = qScopeGuard([&held] {
        if (held) {
            held->abort();
        }
    });

    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    CUCMApiManager::setAnswerBound(CUCMApiManager::kReplyTimeoutMs / 2);
    CServerChange *change = sendMeetingRequest("post", m_url, planningMeeting());
    QVERIFY(change);
    QSignalSpy settled(change, &CServerChange::settled);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 2 * CUCMApiManager::kReplyTimeoutMs);
    QCOMPARE(errors.at(0).at(0).toInt(), int(CUCMApiManager::kNoAnswerErrorCode));
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.at(0).at(0).toInt(), int(CServerChange::NotMade));
    QVERIFY(!held->isFinished());
    held->abort();
    QCoreApplication::processEvents();
    QCOMPARE(m_store->meetings(m_token).value.toArray().size(), 3);
}

void TestUcmApiManager::refusedParametersAreNamed_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QList<int>>("userIds");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("errorText");

    const qint64 halfHour = 1800000;
    const QString outOfRange = "The parameter exceeds the setting range(%1).\n";
    const QString invalid = "Invalid parameter(%1).\n";
    QTest::newRow("240-character title") << "post" << QString(240, QChar('x')) << halfHour << QList<int>{1} << 1021
                                         << outOfRange + "The meeting name is longer than 128 characters.";
    QTest::newRow("25:30 long") << "put"
                                << "Planning" << qint64((25 * 60 + 30) * 60000) << QList<int>{1} << 1021
                                << outOfRange + "The duration must be longer than 0 and at most 24 hours.";
    QTest::newRow("blank title") << "post"
                                 << "  " << halfHour << QList<int>{1} << 1020
                                 << invalid + "The meeting name is missing.";
    QTest::newRow("unknown participant") << "put"
                                         << "Planning" << halfHour << QList<int>{1, 99} << 1020
                                         << invalid + "Participant 99 is not a user of the organisation.";
}

// The table's text for these codes says that a value was refused; the
// server's words after it say which.
void TestUcmApiManager::refusedParametersAreNamed()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(qint64, duration);
    QFETCH(QList<int>, userIds);
    QFETCH(int, errorCode);
    QFETCH(QString, errorText);

    ucmconferenceRequest meeting;
    meeting.name = name;
    meeting.startTime = QDateTime::currentMSecsSinceEpoch() + 3600000;
    meeting.duration = duration;
    meeting.userIds = userIds;
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    sendMeetingRequest(operation, m_url, meeting);
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), errorCode);
    QCOMPARE(errors.at(0).at(1).toString(), errorText);
}

QString TestUcmApiManager::refreshToken(const QString &token)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_url + "/api/engine/v1/user?token=" + token)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(kdtest::kStateWaitMs);
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object().value("token").toString();
}

void TestUcmApiManager::expiredTokenIsRefreshed()
{
    m_store->expireToken(m_token);
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy success(api(), &CUCMApiManager::signal_getUsers_succeed);
    api()->getUsers(m_url, m_token);
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 1010);
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Invalid token(%1)."));

    const QString renewed = refreshToken(m_token);
    QVERIFY(!renewed.isEmpty());
    QVERIFY(renewed != m_token);
    api()->getUsers(m_url, renewed);
    QTRY_COMPARE(success.count(), 1);
    QCOMPARE(errors.count(), 1);
}

void TestUcmApiManager::blankTokenOrIdSendsNothing()
{
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy deleted(api(), &CUCMApiManager::signal_deleteContact_succeed);
    QSignalSpy users(api(), &CUCMApiManager::signal_getUsers_succeed);
    api()->deleteContact(m_url, "  ", "1", "2");
    QCOMPARE(api()->getDeletedContactId(), QStringLiteral("2"));
    api()->deleteContact(m_url, m_token, " ", "3");
    QCOMPARE(api()->getDeletedContactId(), QStringLiteral("3"));
    api()->getUsers(m_url, "\t ");
    QTest::qWait(200);
    QCOMPARE(errors.count() + deleted.count() + users.count(), 0);
    QCOMPARE(m_store->contacts(m_token).value.toArray().size(), 1);
}

void TestUcmApiManager::delayNextReply(const std::string &route)
{
    CFault slow;
    slow.route = route;
    slow.kind = CFault::Kind::Delay;
    slow.value = 400;
    slow.times = 1;
    m_server->addFault(slow);
}

void TestUcmApiManager::secondMeetingsQueryWaitsForTheFirst()
{
    const std::string route = "/api/rest/v2.0/meetings";
    const size_t before = m_server->requestsTo(route).size();
    delayNextReply(route);
    QSignalSpy success(api(), &CUCMApiManager::signal_getConferences_succeed);
    api()->getConferences(m_url, m_token);
    api()->getConferences(m_url, m_token);
    QTRY_COMPARE(success.count(), 1);
    QCOMPARE(m_server->requestsTo(route).size(), before + 1);
    // Once the first has its answer, the next goes out.
    api()->getConferences(m_url, m_token);
    QTRY_COMPARE(success.count(), 2);
    QCOMPARE(m_server->requestsTo(route).size(), before + 2);
}

// The attendee poll and a token renewal both ask for the list; one asking
// while the other waits sends nothing more.
void TestUcmApiManager::participantsQueryDuringAnotherSendsNothing()
{
    const std::string route = "/simpleparticipants";
    const size_t before = m_server->requestsTo(route).size();
    delayNextReply(route);
    QSignalSpy success(api(), &CUCMApiManager::signal_getParticipants_succeed);
    api()->getParticipants(m_url, m_token, "70001");
    api()->getParticipants(m_url, m_token, "70001");
    QTRY_COMPARE(success.count(), 1);
    QCOMPARE(m_server->requestsTo(route).size(), before + 1);
    // Once the first has its answer, the next poll goes out.
    api()->getParticipants(m_url, m_token, "70001");
    QTRY_COMPARE(success.count(), 2);
    QCOMPARE(m_server->requestsTo(route).size(), before + 2);
}

void TestUcmApiManager::refusedQueryKeepsTheServer()
{
    delayNextReply("/users");
    QSignalSpy success(api(), &CUCMApiManager::signal_getUsers_succeed);
    // Refused while the first waits, so its server must not name the pictures.
    QTimer::singleShot(100, this, [this] { api()->getUsers("http://elsewhere.example", m_token); });
    api()->getUsers(m_url, m_token);
    QTRY_COMPARE(success.count(), 1);
    QCOMPARE(api()->getUserList().at(0).imageURL, m_url + "/userFiles/avatar/1.jpg");
}

void TestUcmApiManager::answersAfterTheAnswerTimeAreTaken_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("the meetings list") << "list";
    QTest::newRow("a new meeting") << "post";
}

// A busy server answers after the client's answer time, within the bound:
// the answer is taken as it comes, not given up as none.
void TestUcmApiManager::answersAfterTheAnswerTimeAreTaken()
{
    QFETCH(QString, operation);
    CUCMApiManager::setReplyTimeout(50);
    delayNextReply("/api/rest/v2.0/meetings");
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy failed(api(), &CUCMApiManager::signal_getConferences_failed);
    QSignalSpy listed(api(), &CUCMApiManager::signal_getConferences_succeed);
    QSignalSpy added(api(), &CUCMApiManager::signal_addConference_succeed);
    CServerChange *change = sendMeetingRequest(operation, m_url, planningMeeting());
    if (change) {
        const CSettling settled(change);
        QTRY_COMPARE(settled.outcomes.size(), 1);
        QCOMPARE(settled.outcomes.at(0), int(CServerChange::Made));
        QVERIFY(!settled.readBack);
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(m_store->meetings(m_token).value.toArray().size(), 4);
    } else {
        QTRY_COMPARE(listed.count(), 1);
        QCOMPARE(api()->getConferenceList().size(), 3);
    }
    QCOMPARE(errors.count() + failed.count(), 0);
}

void TestUcmApiManager::idsAndTokensStayInTheirPlace()
{
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy user(api(), &CUCMApiManager::signal_getUser_succeed);
    // Pasted into the address as text these would ask for another user or
    // carry another token.
    api()->getUser(m_url, m_token, "2?token=x&");
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 1020);
    api()->getUser(m_url, m_token + "&token=" + m_token, "2");
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(0).toInt(), 1010);
    const QString withPercent = m_store->issueToken(1) + "%1";
    api()->getUser(m_url, withPercent, "2");
    QTRY_COMPARE(errors.count(), 3);
    QCOMPARE(user.count(), 0);
}

void TestUcmApiManager::errorsOfObjectReplies()
{
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy deleted(api(), &CUCMApiManager::signal_deleteConference_succeed);
    api()->deleteConference(m_url, m_token, "1");
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 3040);
    api()->deleteConference(m_url, m_token, "3");
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(0).toInt(), 1040);
    api()->deleteConference(m_url, m_token, "99");
    QTRY_COMPARE(errors.count(), 3);
    QCOMPARE(errors.at(2).at(1).toString(), QStringLiteral("Meeting does not exist(%1)."));
    QCOMPARE(deleted.count(), 0);
}

void TestUcmApiManager::verifiesCertificatesAndSchemes()
{
    CConfServer trusted(*m_store, true);
    QVERIFY(trusted.start());
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    QSignalSpy success(api(), &CUCMApiManager::signal_getUsers_succeed);
    api()->getUsers(trusted.baseUrl(), m_token);
    QTRY_COMPARE(success.count(), 1);
    QCOMPARE(errors.count(), 0);

    // A certificate from an authority the client does not know.
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    QVERIFY(openssl.waitForFinished(20000));
    QCOMPARE(openssl.exitCode(), 0);
    CConfServer stranger(*m_store, true, dir.filePath("cert.pem").toStdString(), dir.filePath("key.pem").toStdString());
    QVERIFY(stranger.start());
    api()->getUsers(stranger.baseUrl(), m_token);
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), CUCMApiManager::kCertificateErrorCode);
    QVERIFY(errors.at(0).at(1).toString().contains("certificate"));
    QCOMPARE(success.count(), 1);

    // A plain HTTP server sends no certificate at all: the handshake fails
    // without one to doubt.
    QString plain = m_url;
    plain.replace("http://", "https://");
    api()->getUsers(plain, m_token);
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(0).toInt(), CUCMApiManager::kNoAnswerErrorCode);
    QCOMPARE(errors.at(1).at(1).toString(),
             QStringLiteral("The server did not answer over HTTPS, please check the HTTPS setting and the port(%1)."));
    QCOMPARE(success.count(), 1);

    // The reverse: a change sent in plain HTTP to the HTTPS port, where the
    // server ends the connection without a word.
    QString secure = trusted.baseUrl();
    secure.replace("https://", "http://");
    api()->deleteConference(secure, m_token, "2");
    QTRY_COMPARE(errors.count(), 3);
    QCOMPARE(errors.at(2).at(0).toInt(), CUCMApiManager::kNoAnswerErrorCode);
    QCOMPARE(errors.at(2).at(1).toString(),
             QStringLiteral("The server answered in HTTPS, please check the HTTPS setting and the port(%1)."));
    // A port where nothing listens says nothing of HTTPS.
    api()->deleteConference(QStringLiteral("http://127.0.0.1:%1").arg(kdtest::heldPort()), m_token, "2");
    QTRY_COMPARE(errors.count(), 4);
    QCOMPARE(errors.at(3).at(1).toString(), QStringLiteral("The server did not answer, please try again later(%1)."));
}

namespace {

// Stands for a loaded language: shouts every text of the REST client.
class CShoutingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QByteArray(context) == "kd_app::models::CUCMApiManager" ? QString::fromUtf8(source).toUpper()
                                                                       : QString();
    }
};

} // namespace

void TestUcmApiManager::retranslatesErrorTexts()
{
    CShoutingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    emit CLinguist::getInstance()->sigLanguageChanged();
    QSignalSpy errors(api(), &CUCMApiManager::signal_ucmapi_error);
    api()->deleteConference(m_url, m_token, "99");
    QTRY_COMPARE(errors.count(), 1);
    QCoreApplication::removeTranslator(&translator);
    emit CLinguist::getInstance()->sigLanguageChanged();
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("MEETING DOES NOT EXIST(%1)."));
    api()->deleteConference(m_url, m_token, "99");
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(1).toString(), QStringLiteral("Meeting does not exist(%1)."));
}

namespace {

// Answers every request with a body that does not end: chunks, or a
// length of a terabyte, as fast as the client takes it (a fast network; a
// client reading loopback at full speed may not get to act between two
// reads). It stops by itself after kMaxSent, so that a client without a
// bound fills neither the machine's memory nor the test's time. It runs in
// a thread of its own, as a server does.
class EndlessServer : public QTcpServer
{
public:
    static constexpr qint64 kMaxSent = 512 * 1024 * 1024;

    explicit EndlessServer(bool chunked) : m_chunked(chunked)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    qint64 sent() const { return m_sent.load(); }

private:
    void answer(QTcpSocket *socket)
    {
        socket->readAll();
        if (socket->property("answered").toBool()) {
            return;
        }
        socket->setProperty("answered", true);
        socket->write(m_chunked ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n"
                                : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 1000000000000\r\n\r\n");
        // As fast as the client takes it: a reader that keeps up with a
        // paced server would hide the fault.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
        feed(socket);
    }

    void feed(QTcpSocket *socket)
    {
        static const QByteArray block(1024 * 1024, ' ');
        static const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
        const QByteArray &piece = m_chunked ? chunk : block;
        while (m_sent < kMaxSent && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * block.size()) {
            socket->write(piece);
            m_sent += piece.size();
        }
    }

    const bool m_chunked;
    std::atomic<qint64> m_sent{0};
};

} // namespace

void TestUcmApiManager::answersWithoutEndAreCut_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("chunks without end") << true;
    QTest::newRow("a length of a terabyte") << false;
}

// A server, or anyone on a plain HTTP path, that answers without end costs
// the client no more than the bound of one answer, and the user hears that
// the answer could not be read.
void TestUcmApiManager::answersWithoutEndAreCut()
{
    QFETCH(bool, chunked);

    QThread serving;
    serving.start();
    auto endless = new EndlessServer(chunked);
    endless->moveToThread(&serving);
    auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            endless, [endless] { delete endless; }, Qt::BlockingQueuedConnection);
        serving.quit();
        serving.wait();
    });
    quint16 port = 0;
    QMetaObject::invokeMethod(
        endless, [endless, &port] { port = endless->listen(QHostAddress::LocalHost) ? endless->serverPort() : 0; },
        Qt::BlockingQueuedConnection);
    QVERIFY(port != 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QSignalSpy failed(api(), &CUCMApiManager::signal_getConferences_failed);
    // The bound of the answer's size, not its time, ends the answer, however
    // slowly a busy machine feeds it.
    CUCMApiManager::setAnswerBound(2 * kdtest::kStateWaitMs);
    sendMeetingRequest("list", url, planningMeeting());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("The server's answer could not be read, please try again later(200)."));
    // What the server got out before the client let go: the bound and what
    // the sockets' buffers hold, far from what a minute's wait lets in.
    QVERIFY2(endless->sent() < CUCMApiManager::kMaxReplyBytes + 64 * 1024 * 1024,
             qPrintable(QString::number(endless->sent())));
}

QTEST_MAIN(TestUcmApiManager)
#include "tst_ucmapimanager.moc"
