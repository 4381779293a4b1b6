#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <string>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "rawconnection.h"
#include "testmembers.h"

// The local server as the tests of what it refuses run it, in this process:
// on a store of their seed, with the limits a test gives.

// A member with a personal room, invited to one meeting.
constexpr kdtest::CTestMember kCarl{5, "carl", "Carl2026!", "Carl"};

// alice and bob with SIP accounts, carl with a personal room; alice's
// meetings: one with a password that bob is in, an open one, and one with
// a password that carl is invited to and alice is in.
inline const QByteArray kServerSeed =
    kdtest::CTestSeed()
        .member(kdtest::kAlice, R"("sipPassword": "s1", "sipUserName": "6001", "email": "alice@example.org")")
        .member(kdtest::kBob, R"("sipPassword": "s2", "sipUserName": "6002")")
        .member(kCarl, R"("sipPassword": "s5", "vmr": "9005")")
        .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Locked", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 2, "numericId": 70002, "name": "Open", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1]},
        {"id": 3, "numericId": 70003, "name": "Invitation", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 5], "participants": [{"userId": 1}]})");

// What the front of the tests proves itself with.
inline const QByteArray kFrontSecret = "0123456789abcdef0123456789abcdef";
// The head line that carries it.
inline const QByteArray kFrontProof =
    QByteArray(confserver::CConfServer::kFrontSecretHeader) + ": " + kFrontSecret + "\r\n";

// A server of its own, on a store of the seed, with limits of the test's,
// behind a front at that address (with kFrontSecret) if one is given.
struct CLimitedServer
{
    explicit CLimitedServer(const confserver::CServerLimits &limits, const std::string &front = std::string())
        : server(store)
    {
        started = store.loadSeed(kServerSeed);
        server.setLimits(limits);
        started = started && (front.empty() || server.setFront(front, kFrontSecret.toStdString())) && server.start();
    }
    quint16 port() const { return quint16(QUrl(server.baseUrl()).port()); }

    confserver::CConfStore store;
    confserver::CConfServer server;
    bool started = false;
};

inline const QByteArray kFeaturesRequest = "GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n\r\n";

// The status of a request to the server at the port, sent from an address
// of the loopback range; -1 when it could not be sent.
inline int statusAt(quint16 port, const QByteArray &source, const QByteArray &verb, const QString &path,
                    const QByteArray &body)
{
    CRawConnection connection(port, source.constData());
    const bool sent = connection.send(verb + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    return sent ? connection.status(10000) : -1;
}
