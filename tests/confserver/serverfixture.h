#pragma once

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <memory>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "limitedserver.h"
#include "serverclient.h"

// One server for all of a test program's functions, on a store that each of
// them finds seeded anew, with the attempts of those before it forgotten.
// A test program's class derives from it, and names it in its SOURCES for
// the slots' moc.
class CServerFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<confserver::CConfServer>(m_store);
        QVERIFY(m_server->start());
    }

    void init()
    {
        QVERIFY(m_store.loadSeed(kServerSeed));
        // Past failures are forgotten: each test counts its own.
        m_server->setPasswordAttemptLimit(10, 5, std::chrono::milliseconds(0));
        m_server->setPasswordAttemptLimit(10, 5, std::chrono::minutes(1));
        m_server->setSignInAttemptLimit(5, 20, std::chrono::milliseconds(0));
        m_server->setSignInAttemptLimit(5, 20, std::chrono::minutes(1));
        m_server->setJoinLimit(60, std::chrono::milliseconds(0));
        m_server->setJoinLimit(60, std::chrono::minutes(1));
        m_store.setPictureUploadLimit(confserver::CConfStore::kPicturesPerUser, std::chrono::milliseconds(0));
        m_store.setPictureUploadLimit(confserver::CConfStore::kPicturesPerUser, std::chrono::minutes(1));
        m_store.setTokenLifetime(std::chrono::hours(12), std::chrono::hours(24 * 7));
    }

protected:
    CReply call(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray())
    {
        return m_client.call(m_server->baseUrl(), verb, path, body);
    }

    // The token of the account's sign-in with its password: the name's
    // first letter in upper case, and "2026!".
    QString login(const QString &account)
    {
        QString password = account;
        password[0] = password[0].toUpper();
        const QJsonObject body{{"account", account}, {"password", password + "2026!"}};
        return call("POST", "/api/engine/v1/login", QJsonDocument(body).toJson()).json().value("token").toString();
    }

    // The status of a request sent from another address of the loopback range.
    int statusFrom(const char *source, const QByteArray &verb, const QString &path, const QByteArray &body = "{}")
    {
        return statusAt(quint16(QUrl(m_server->baseUrl()).port()), source, verb, path, body);
    }

    // Sends raw bytes and returns the status of the answer (0: none within the time).
    int rawStatus(const QByteArray &request, int timeoutMs = 5000)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(m_server->baseUrl()).port()));
        if (!socket.waitForConnected(timeoutMs)) {
            return -1;
        }
        socket.write(request);
        QElapsedTimer clock;
        clock.start();
        QByteArray answer;
        while (!answer.contains("\r\n") && clock.elapsed() < timeoutMs &&
               socket.state() == QAbstractSocket::ConnectedState) {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
        }
        answer += socket.readAll();
        const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
        return words.size() >= 2 ? words.at(1).toInt() : 0;
    }

    confserver::CConfStore m_store;
    std::unique_ptr<confserver::CConfServer> m_server;
    CServerClient m_client;
};
