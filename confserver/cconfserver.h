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

#include "http/cserverlimits.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

class CConnectionAdmission;
class CConfStore;
class CRequestTurns;
class CGuessLimits;
class CWhiteboards;
struct CResult;

// A switch that makes matching requests misbehave, so clients can be tried
// against slow, failing and broken servers.
struct CFault
{
    enum class Kind {
        Delay,     // wait `value` ms, then answer normally
        ErrorCode, // answer {"errorCode": value, "errorInfo": ...}
        Http500,   // answer status 500 with an HTML page
        NotJson,   // answer status 200 with a body that is not JSON
        Drop,      // close the connection in the middle of the answer
        Throttle,  // send the answer at `value` bytes a second, in small pieces
        Blank,     // answer an empty web page: it loads, but never tells its host it is ready
        Status,    // answer status `value` with an empty body
    };
    std::string route; // requests whose path contains this text; empty: every request
    Kind kind = Kind::Delay;
    int value = 0;
    int times = -1; // how many requests it hits; -1: all of them

    // "route:kind[:value[:times]]", kind one of delay, error, http500, notjson, drop, throttle, blank, status.
    static bool parse(const QString &text, CFault *fault);
};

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
    // with the secret, the client is the one the front names in
    // X-Forwarded-For, and the scheme it used the one in X-Forwarded-Proto;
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

    static constexpr const char *kFrontSecretHeader = "X-Confserver-Front";

    static std::string defaultCertPath();
    static std::string defaultKeyPath();
    static std::string rootCaPath();
    // A certificate for 127.0.0.1/localhost that signs itself, outside the
    // test authority: clients must refuse it.
    static std::string selfSignedCertPath();
    static std::string selfSignedKeyPath();

private:
    void installRoutes();
    bool applyFault(const httplib::Request &request, httplib::Response &response);
    // Feedback with a token that is no sign-in's (401), or over the client's
    // anonymous uploads (429): answered before the body is read.
    bool refuseFeedback(const httplib::Request &request, httplib::Response &response);
    // The anonymous uploads the store keeps, of earlier runs on its folder
    // too, count for their addresses as if this server had taken them.
    void countKeptFeedbacks();
    // A large body while its address, or the server, reads as many as it may.
    bool refuseLargeBody(const httplib::Request &request, httplib::Response &response);
    // The request's peer is the front, whose word names the client.
    bool cameThroughFront(const httplib::Request &request) const;
    // Names the request's client and scheme for the routes: the peer's, or
    // the front's word for them.
    void findOrigin(const httplib::Request &request) const;
    // Sign-in, wrong passwords counted per account and per client.
    void signIn(const httplib::Request &request, httplib::Response &response);
    // A check of a meeting's password (the password route, a join), wrong
    // ones counted per meeting and per client and meeting.
    CResult checkMeetingPassword(const httplib::Request &request, const std::function<CResult()> &check);
    void join(const httplib::Request &request, httplib::Response &response);
    // The request carries a live sign-in, or the upload a whiteboard token.
    bool isSignedIn(const httplib::Request &request);
    // Whose turns the request takes: its sign-in's or whiteboard token's
    // account, else its client's address.
    std::string partyOf(const httplib::Request &request);
    // Waits for the request's turn; false, answered, when it gets none.
    bool takeTurn(const httplib::Request &request, httplib::Response &response);
    std::unique_ptr<CConnectionAdmission> makeAdmission() const;
    std::unique_ptr<CRequestTurns> makeTurns() const;
    // False once the server is stopping.
    bool sleepUnlessStopped(int ms);
    bool isStopping() const;
    void throttle(httplib::Response &response);

    CConfStore &m_store;
    bool m_bTls;
    CServerLimits m_limits;
    std::unique_ptr<CConnectionAdmission> m_admission;
    // Made with the limits at each start; the workers, which hold turns,
    // end before the server does.
    std::unique_ptr<CRequestTurns> m_turns;
    std::unique_ptr<CGuessLimits> m_meetingGuesses;
    std::unique_ptr<CAttemptLimiter> m_anonymousFeedbacks;
    // Account passwords at sign-in and SIP passwords at registration.
    std::unique_ptr<CGuessLimits> m_accountGuesses;
    std::unique_ptr<CAttemptLimiter> m_guestJoins;
    std::unique_ptr<CAttemptLimiter> m_accountJoins;
    // Shared with the store, which drops a meeting's board when the meeting
    // ends, for as long as the server lives.
    std::shared_ptr<CWhiteboards> m_whiteboards;
    std::unique_ptr<httplib::Server> m_server;
    std::function<void(int)> m_widenBacklog;
    std::function<void(int)> m_adopt;
    std::string m_front;
    std::string m_frontSecret;
    std::thread m_thread;
    std::atomic<bool> m_bListenEnded{false};
    // From start() until the listening thread is joined.
    std::atomic<bool> m_bStarted{false};
    bool listenAfterBind();

    int m_port = 0;
    std::string m_host;
    // The local socket's file, while the server listens on it.
    std::string m_localPath;
    std::string m_startError;

    mutable std::mutex m_faultMutex;
    std::vector<CFault> m_faults;
    std::vector<std::pair<std::string, std::string>> m_requests; // path, target
    std::condition_variable m_stopCondition;
    bool m_bStopping = false;
};

} // namespace confserver
