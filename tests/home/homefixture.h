#pragma once

// The program's windows on our engine's HTTP backend against a local
// conference server: the login window's start-up as the program runs it
// (engine up, window manager connected), then signing in as the user of a
// seed, as the login form would.

#include <memory>

#include <QFile>
#include <QtTest>

#include "heldport.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "statewait.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "windowstestenv.h"

// A seed of the local server's own folder, e.g. "demo.json".
inline QByteArray serverSeed(const char *name)
{
    QFile file(QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The row of a meeting in the meetings list, or -1.
inline int rowOfMeeting(CConferencesListWidget *list, int id)
{
    for (int index = 0; index < list->count(); ++index) {
        if (list->rowAt(index)->conference().id == id) {
            return index;
        }
    }
    return -1;
}

class CHomeFixture
{
public:
    bool start(const QByteArray &seed)
    {
        if (!m_store.loadSeed(seed)) {
            return false;
        }
        m_server = std::make_unique<confserver::CConfServer>(m_store);
        return m_server->start("127.0.0.1", m_port) && m_env.start();
    }

    // Signs the previous account out, gives the server this seed and signs in
    // (through port, when given: a gateway in front of the server), until
    // the sign-in's reads of the lists have ended: the meetings list comes
    // first, and the users and contacts after it would meet what the test
    // does next.
    bool signIn(const QString &account, const QString &password, const QByteArray &seed = QByteArray(), int port = 0)
    {
        const kd_app::models::CUCMApiManager *api = kd_app::models::CUCMApiManager::getInstance();
        return signInWithoutTheLists(account, password, seed, port) &&
               QTest::qWaitFor([api] { return !api->listsUnderWay(); }, kdtest::kStateWaitMs);
    }

    // As signIn, done once signed in, whatever the lists do.
    bool signInWithoutTheLists(const QString &account, const QString &password, const QByteArray &seed = QByteArray(),
                               int port = 0)
    {
        signOut();
        if (!seed.isEmpty() && !m_store.loadSeed(seed)) {
            return false;
        }
        kd_app::models::CLoginManager &login = kd_app::models::CLoginManager::getInstance();
        if (!login.login(QStringLiteral("127.0.0.1"), false, port != 0 ? port : m_server->port(), account, password)) {
            return false;
        }
        return QTest::qWaitFor([&login] { return login.getLoginStatus() == kd_app::enums::LoggedIn; },
                               kdtest::kStateWaitMs);
    }

    void signOut()
    {
        kd_app::models::CCallController &calls = kd_app::models::CCallController::getInstance();
        if (calls.getCallStatus() != kd_app::enums::Idle && calls.getCallStatus() != kd_app::enums::Ended) {
            calls.hangUp();
            // A call that does not end is left to the sign-out below.
            (void)QTest::qWaitFor([&calls] { return calls.getCallStatus() == kd_app::enums::Ended; },
                                  kdtest::kStateWaitMs);
        }
        kd_app::models::CLoginManager &login = kd_app::models::CLoginManager::getInstance();
        if (login.getLoginStatus() != kd_app::enums::NotLogin) {
            login.logout();
        }
    }

    // The server as after a restart: the same address and the seed's data,
    // without the sessions of before.
    bool restartServer(const QByteArray &seed)
    {
        stopServer();
        return m_store.loadSeed(seed) && startServer();
    }

    // Nothing answers at the server's address until startServer; its data
    // and sessions wait for it.
    void stopServer()
    {
        if (m_server) {
            m_server.reset();
        }
    }

    // Stops the server, and waits until the client has found it gone: its
    // read of the meetings list fails, and the engine's poll. The client
    // then keeps no connection to it that a change could be sent into (a
    // server that closed one as it took the change may have made it, and
    // the client cannot tell).
    bool stopServerForTheClient()
    {
        m_server->stop();
        kd_app::models::CUCMApiManager *api = kd_app::models::CUCMApiManager::getInstance();
        QSignalSpy failed(api, &kd_app::models::CUCMApiManager::signal_getConferences_failed);
        const kd_app::models::CLoginManager &login = kd_app::models::CLoginManager::getInstance();
        // Asked again while one asked before the stop is still answered.
        const auto listFailed = [&] {
            api->getConferences(login.getServerUrl(), login.getLoginToken());
            return !failed.isEmpty();
        };
        const auto engineFailed = [] {
            kd::engine::KDRegisterInfo registration;
            return kd_app::models::CKDSdkManager::getInstance()->getRegisterInfo(1, registration) &&
                   registration.state == kd::engine::KD_REGISTER_FAILED;
        };
        return QTest::qWaitFor(listFailed, kdtest::kStateWaitMs) && QTest::qWaitFor(engineFailed, kdtest::kStateWaitMs);
    }

    // The stopped server answers again at its address.
    bool startServer()
    {
        if (m_server) {
            return true;
        }
        m_server = std::make_unique<confserver::CConfServer>(m_store);
        return m_server->start("127.0.0.1", m_port);
    }

    confserver::CConfStore &store() { return m_store; }
    confserver::CConfServer &server() { return *m_server; }

private:
    confserver::CConfStore m_store;
    std::unique_ptr<confserver::CConfServer> m_server;
    // The server's, also while it is away.
    const int m_port = kdtest::heldPort();
    CWindowsTestEnv m_env;
};
