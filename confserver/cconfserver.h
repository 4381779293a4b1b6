#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "http/cfault.h"
#include "http/cfrontorigin.h"
#include "http/cserverlimits.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

class CConnectionAdmission;
class CConfStore;
class CEngineRoutes;
class CFaultSwitches;
class CRequestGate;
class CRequestTurns;
class CWhiteboards;

// The HTTP(S) front of a CConfStore: the REST API under "/api/rest/v2.0/",
// the engine's API under "/api/engine/v1/", the avatar pictures under
// "/userFiles/avatar/" and the web whiteboard under "/acs/". It serves from
// its own threads until stopped.
class CConfServer
{
public:
    // With tls, serves HTTPS with the given certificate and key (PEM).
    explicit CConfServer(CConfStore &store, bool tls = false, const std::string &certPath = defaultCertPath(),
                         const std::string &keyPath = defaultKeyPath());
    ~CConfServer();
    CConfServer(const CConfServer &) = delete;
    CConfServer &operator=(const CConfServer &) = delete;

    // Port 0 takes any free port. False when the address cannot be bound
    // (a port another server listens on is refused) or the certificate
    // cannot be read.
    bool start(const std::string &host = "127.0.0.1", int port = 0);
    // Listens on a new local (unix) socket file at path instead, which only
    // this process's user may connect to, so that no other user of the
    // machine reaches the server but through its front; the file goes when
    // the server stops. False when it cannot be made (a server listens
    // there, the folder cannot be written, the path is too long).
    bool startLocal(const std::string &path);
    // Why the last start() could not listen, in the system's words.
    const std::string &startError() const { return m_startError; }
    void stop();
    // Makes the server stop, from any thread, without waiting for it: wait()
    // then returns once the requests in flight are answered.
    void requestStop();
    // Blocks until the server stops.
    void wait();
    int port() const { return m_port; }
    // "http://host:port", or "https://host:port" with TLS; on a local
    // socket "unix:path" (as nginx names an upstream).
    QString baseUrl() const;

    // Before start().
    void setLimits(const CServerLimits &limits);
    // The front the server stands behind (nginx on this machine): its
    // address, and the secret it proves itself with in every request it
    // passes on (kFrontSecretHeader). Of a request that comes from there
    // with the secret, the client is the one the front names (CFrontOrigin),
    // and the scheme it used the one in X-Forwarded-Proto;
    // from any other peer, a process of the machine that reaches the
    // server's port without the secret too, these fields count for nothing.
    // The address "unix" names the peers of the local socket (startLocal()),
    // which the front reaches the server through. False when the address is
    // neither or there is no secret.
    bool setFront(const std::string &address, const std::string &secret);
    void addFault(const CFault &fault);
    // How many wrong passwords of one meeting all clients together, and one
    // client, may send within the window; the meeting's organiser and
    // invited members are not counted.
    void setPasswordAttemptLimit(int perMeeting, int perAddress, std::chrono::milliseconds window);
    // How many wrong passwords one account, and one client, may send at
    // sign-in and at SIP registration within the window.
    void setSignInAttemptLimit(int perAccount, int perAddress, std::chrono::milliseconds window);
    // How many meeting joins one client may ask for as a guest, and one
    // account signed in, within the window.
    void setJoinLimit(int joins, std::chrono::milliseconds window);
    void clearFaults();
    // The target (path and query, as sent) of every request so far whose
    // path contains route, oldest first; tests see what a client asked.
    std::vector<std::string> requestsTo(const std::string &route) const;
    // The meetings' whiteboards, with the last background upload.
    CWhiteboards &whiteboards() { return *m_whiteboards; }

    static constexpr const char *kFrontSecretHeader = CFrontOrigin::kSecretHeader;

    static std::string defaultCertPath();
    static std::string defaultKeyPath();
    static std::string rootCaPath();
    // A certificate for 127.0.0.1/localhost that signs itself, outside the
    // test authority: clients must refuse it.
    static std::string selfSignedCertPath();
    static std::string selfSignedKeyPath();

private:
    void installRoutes();
    std::unique_ptr<CConnectionAdmission> makeAdmission() const;
    std::unique_ptr<CRequestTurns> makeTurns() const;
    bool listenAfterBind();
    // False once the server is stopping.
    bool sleepUnlessStopped(int ms);
    bool isStopping() const;

    CConfStore &m_store;
    bool m_bTls;
    CServerLimits m_limits;
    // Made with the limits at each start; the workers, which hold turns,
    // end before the server does.
    std::unique_ptr<CConnectionAdmission> m_admission;
    std::unique_ptr<CRequestTurns> m_turns;
    std::unique_ptr<CRequestGate> m_gate;
    std::unique_ptr<CFaultSwitches> m_faults;
    std::unique_ptr<CEngineRoutes> m_engineRoutes;
    // Shared with the store, which drops a meeting's board when the meeting
    // ends, for as long as the server lives.
    std::shared_ptr<CWhiteboards> m_whiteboards;
    std::unique_ptr<httplib::Server> m_server;
    std::function<void(int)> m_widenBacklog;
    std::function<void(int)> m_adopt;
    CFrontOrigin m_front;
    std::thread m_thread;
    std::atomic<bool> m_bListenEnded{false};
    // From start() until the listening thread is joined.
    std::atomic<bool> m_bStarted{false};

    int m_port = 0;
    std::string m_host;
    // The local socket's file, while the server listens on it.
    std::string m_localPath;
    std::string m_startError;

    mutable std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_bStopping = false;
};

} // namespace confserver
