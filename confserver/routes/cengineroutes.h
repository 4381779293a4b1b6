#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

class CAttemptLimiter;
class CConfStore;
class CGuessLimits;
struct CResult;

// Our engine's API under "/api/engine/v1/": sign-in, the signed-in user,
// rings, the password and its policy, the avatar, feedback uploads, and the
// meetings an engine dials, joins and leaves. Wrong passwords (of accounts
// and of meetings) and joins are counted here.
class CEngineRoutes
{
public:
    explicit CEngineRoutes(CConfStore &store);
    ~CEngineRoutes();
    CEngineRoutes(const CEngineRoutes &) = delete;
    CEngineRoutes &operator=(const CEngineRoutes &) = delete;

    // The routes hold on to this object: it outlives the server.
    void install(httplib::Server &server);

    // Account passwords at sign-in, and SIP passwords at registration.
    CGuessLimits &accountGuesses() { return *m_accountGuesses; }
    // How many keys each count keeps at most (CServerLimits::limiterKeys).
    void setKeyLimit(size_t keys);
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

private:
    // Sign-in, wrong passwords counted per account and per client.
    void signIn(const httplib::Request &request, httplib::Response &response);
    // A check of a meeting's password (the password route, a join), wrong
    // ones counted per meeting and per client and meeting.
    CResult checkMeetingPassword(const httplib::Request &request, const std::function<CResult()> &check);
    void join(const httplib::Request &request, httplib::Response &response);

    CConfStore &m_store;
    std::unique_ptr<CGuessLimits> m_meetingGuesses;
    std::unique_ptr<CGuessLimits> m_accountGuesses;
    std::unique_ptr<CAttemptLimiter> m_guestJoins;
    std::unique_ptr<CAttemptLimiter> m_accountJoins;
};

} // namespace confserver
