#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <chrono>
#include <memory>
#include <string>

#include "statewait.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"
#include "testmembers.h"

// The engine's HTTP backend against the local conference server, in this
// process, over HTTP and HTTPS: the servers, the engine made anew for each
// test, and what the tests do with them.

Q_DECLARE_METATYPE(confserver::CFault::Kind)

// Members whose sign-in the server refuses, or asks to change its password.
constexpr kdtest::CTestMember kCleo{3, "cleo", "Cleo2026!", "Cleo Cruz"};
constexpr kdtest::CTestMember kEmil{5, "emil", "Emil2026!", "Emil"};

// A server of the kind whose password rules are the client's own: alice
// organises running meetings (one with a password, two with a queue) and
// later ones; cleo must change her password, dora is locked and emil's
// account not in use.
inline const QByteArray kBackendSeed =
    kdtest::CTestSeed()
        .field("organisation",
               R"({"companyShortName": "Harbour", "appServerType": "UCM", "enableChangePassword": true})")
        .member(kdtest::kAlice.shownAs("Alice Archer"), R"("callNumber": "6001")")
        .member(kdtest::kBob.shownAs("Bob Brand"))
        .member(kCleo, R"("passwordModifiedByUser": false)")
        .member(kdtest::kDora, R"("accountState": "locked")")
        .member(kEmil, R"("accountState": "unused")")
        .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 2, 3], "participants": [{"userId": 2}, {"userId": 3}]},
        {"id": 2, "numericId": 70002, "name": "Board", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 3, "numericId": 70003, "name": "Later", "startInMinutes": 60, "applicantId": 1, "userIds": [1]},
        {"id": 4, "numericId": 70004, "name": "Queue", "startInMinutes": -5, "status": "ONGOING", "waitQueue": 3,
         "applicantId": 1, "userIds": [1]},
        {"id": 5, "numericId": 70005, "name": "Long queue", "startInMinutes": -5, "status": "ONGOING",
         "waitQueue": 30, "applicantId": 1, "userIds": [1]},
        {"id": 6, "numericId": 70006, "name": "Later queue", "startInMinutes": 60, "waitQueue": 30,
         "applicantId": 1, "userIds": [1]})");

// The engine's limit on a request (KDSDK_HTTP_TIMEOUT_MS), set for each test
// as its engine is made. Cases about the limit take a short one against a
// server that would answer far later; every other case takes one that no
// loaded machine reaches, so that a slow answer is never taken for none.
constexpr int kRequestLimitMs = 1500;
constexpr int kSlowMachineLimitMs = 20000;
// How long a stalled route keeps its answer: much longer than the short
// limit; stopping the server cuts it short.
constexpr int kStallMs = 60000;

inline bool aboutTheRequestLimit()
{
    return QByteArray(QTest::currentDataTag()) == "time-out" ||
           QByteArray(QTest::currentTestFunction()) == "tokenRefreshKeepsRestAccess";
}

// The path of the request the socket has brought in whole (its body

// The servers of a test program, and the engine made anew for each of its
// tests. A test program's class derives from it, and names it in its
// SOURCES for the slots' moc.
class CHttpBackendFixture : public QObject
{
    Q_OBJECT

public:
    // withServers: the local server is started, over HTTP and HTTPS.
    explicit CHttpBackendFixture(bool withServers = true) : m_bWithServers(withServers) {}

private slots:
    void initTestCase()
    {
        qRegisterMetaType<confserver::CFault::Kind>();
        if (!m_bWithServers) {
            return;
        }
        m_http = std::make_unique<confserver::CConfServer>(m_store);
        QVERIFY(m_http->start());
        m_https = std::make_unique<confserver::CConfServer>(m_store, true);
        QVERIFY(m_https->start());
    }

    void init()
    {
        QString error;
        QVERIFY2(m_store.loadSeed(kBackendSeed, &error), qPrintable(error));
        qputenv("KDSDK_HTTP_TIMEOUT_MS",
                QByteArray::number(aboutTheRequestLimit() ? kRequestLimitMs : kSlowMachineLimitMs));
        kd_app::models::CKDSdkManager::initInstance();
        m_manager = kd_app::models::CKDSdkManager::getInstance();
        kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
        QVERIFY(control);
        control->setEventLatency(0);
    }

    void cleanup()
    {
        kd_app::models::CKDSdkManager::releaseInstance();
        m_store.setEndedMeetingsKept(confserver::CConfStore::kEndedMeetingsPerOrganiser,
                                     confserver::CConfStore::kEndedMeetings);
        m_store.setEndedNumbersKept(confserver::CConfStore::kEndedNumbersKept);
        if (!m_http) {
            return;
        }
        m_http->clearFaults();
        m_https->clearFaults();
        // Wrong meeting passwords a test sent are forgotten.
        m_http->setPasswordAttemptLimit(10, 5, std::chrono::milliseconds(0));
        m_http->setPasswordAttemptLimit(10, 5, std::chrono::minutes(1));
    }

protected:
    confserver::CConfServer &server(bool tls) { return tls ? *m_https : *m_http; }

    void prepare(bool tls, bool trusted = true)
    {
        if (trusted) {
            QVERIFY(
                m_manager->setRootCA(QFile::encodeName(QString::fromStdString(confserver::CConfServer::rootCaPath()))));
        }
        QVERIFY(m_manager->enableSecure(tls));
    }

    kd::engine::KDUserInfo signIn(const char *user, const char *password)
    {
        QSignalSpy logins(m_manager, &kd_app::models::CKDSdkManager::eventLoginSucceed);
        const std::string wrapped = m_manager->encryptPassword(1, password);
        if (!m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), user, wrapped.c_str())) {
            return kd::engine::KDUserInfo();
        }
        if (!logins.wait(kdtest::kStateWaitMs) && logins.isEmpty()) {
            return kd::engine::KDUserInfo();
        }
        return logins.at(0).at(0).value<kd::engine::KDUserInfo>();
    }

    int restStatus(const std::string &token) { return restStatus("GET", "users", token); }

    // The status of a request to the REST API, as a client sends it.
    int restStatus(const QByteArray &verb, const QString &resource, const std::string &token)
    {
        QUrl url(m_http->baseUrl() + "/api/rest/v2.0/" + resource);
        url.setQuery(QUrlQuery{{"token", QString::fromStdString(token)}});
        QNetworkReply *reply = m_network.sendCustomRequest(QNetworkRequest(url), verb);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) {
            finished.wait(kdtest::kStateWaitMs);
        }
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QStringList participantsOf(const QString &number)
    {
        QStringList names;
        for (const QJsonValue &value : m_store.peopleIn(number).value.toArray()) {
            names << value.toObject().value("name").toString();
        }
        return names;
    }

    // Signs the account in; an empty one is a guest who knows only the server.
    bool enter(const QByteArray &account)
    {
        if (account.isEmpty()) {
            kd::engine::AVFeature feature;
            return m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature);
        }
        const QByteArray password = account.left(1).toUpper() + account.mid(1) + "2026!";
        return !signIn(account.constData(), password.constData()).token.empty();
    }

    // The call, or the dial, ended as one whose meeting ended: once, and
    // with the same reason as an error event.
    void checkEndedWithTheMeeting(QSignalSpy &ended, QSignalSpy &errors)
    {
        checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_CALL, kd::sdk::KD_CALL_END_MEETING_ENDED);
    }

    // The same with another reason.
    void checkEndedWith(QSignalSpy &ended, QSignalSpy &errors, int type, int code)
    {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
        for (const kd::engine::KDError &reason :
             {ended.at(0).at(0).value<kd::engine::KDCallInfo>().err, errors.at(0).at(0).value<kd::engine::KDError>()}) {
            QCOMPARE(reason.action, std::string("onCallEnd"));
            QCOMPARE(reason.type, type);
            QCOMPARE(reason.code, code);
        }
        // Nothing more follows once the engine has done all it was doing.
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(errors.count(), 1);
    }

    confserver::CConfStore m_store;
    std::unique_ptr<confserver::CConfServer> m_http;
    std::unique_ptr<confserver::CConfServer> m_https;
    kd_app::models::CKDSdkManager *m_manager = nullptr;
    QNetworkAccessManager m_network;
    QTemporaryDir m_dir;

private:
    const bool m_bWithServers;
};
