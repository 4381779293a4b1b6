#pragma once

#include <memory>
#include <string>

#include "http/cserverlimits.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

class CAttemptLimiter;
class CConfStore;
class CConnectionAdmission;
class CRequestTurns;

// What each request passes when its head has come, before its body is read
// and its route runs: the body's bounds by route, the large bodies read at
// once, the anonymous feedback uploads of its address, and its party's
// turn. A request refused here is answered from its head.
class CRequestGate
{
public:
    // The admission and the turns are made anew at each start of the
    // server: the gate reads them through the server's pointers. The
    // anonymous feedback uploads the store keeps (of earlier runs on its
    // folder too) count for their addresses as if this server had taken
    // them, within the window of the limits given here.
    CRequestGate(CConfStore &store, const std::unique_ptr<CConnectionAdmission> &admission,
                 const std::unique_ptr<CRequestTurns> &turns, const CServerLimits &limits);
    ~CRequestGate();
    CRequestGate(const CRequestGate &) = delete;
    CRequestGate &operator=(const CRequestGate &) = delete;

    // The limits of the anonymous feedback uploads.
    void setLimits(const CServerLimits &limits);

    // True when the request is answered (refused) from its head: a body over
    // its route's bound, of no announced length or compressed; a large body
    // while its address, or the server, reads as many as it may; a feedback
    // with a token that is no sign-in's (401), or over the client's
    // anonymous uploads (429).
    bool refuse(const httplib::Request &request, httplib::Response &response);
    // Waits for the request's turn; false, answered, when it gets none.
    bool takeTurn(const httplib::Request &request, httplib::Response &response);

    // The front asks, before it reads a request's body, whom the request is
    // made for (kWhoHeader): it counts the request's places under the
    // account answered (kAccountHeader, empty for none) and its sign-in
    // (kSignInHeader), and passes the account it counted on with the
    // request (kCountedHeader; kCountedForNobody for none). So the front
    // reads no token itself, and a token it cannot tell from a live sign-in
    // counts under no account. It takes a body of no more bytes than
    // kBodyLimitHeader says, the bound this server keeps for the request.
    static constexpr const char *kWhoHeader = "X-Confserver-Who";
    static constexpr const char *kAccountHeader = "X-Confserver-Account";
    static constexpr const char *kSignInHeader = "X-Confserver-Sign-In";
    static constexpr const char *kBodyLimitHeader = "X-Confserver-Body-Limit";
    static constexpr const char *kCountedHeader = "X-Confserver-Counted";
    // The account counted for a request of nobody's.
    static constexpr const char *kCountedForNobody = "-";
    // The front's question, answered (204 with the headers above).
    void answerWho(const httplib::Request &request, httplib::Response &response);
    // A request the front counted under another account than the one its
    // token reads as here (one that ended meanwhile) is served as made
    // without a token.
    void keepToTheFrontsReading(const httplib::Request &request);

    // The request announces a body (of a length: others are refused).
    static bool hasBody(const httplib::Request &request);
    // A request that announces neither a length nor chunks has no body
    // (HTTP/1.1). The library would read one until the connection closes,
    // with no limit: it is told the length instead.
    static void keepBodyless(const httplib::Request &request);
    // The largest body any route takes.
    static size_t largestBody();

private:
    bool refuseLargeBody(const httplib::Request &request, httplib::Response &response);
    bool refuseFeedback(const httplib::Request &request, httplib::Response &response);
    void countKeptFeedbacks(const CServerLimits &limits);
    // Whom a request is made for, as its route reads its token: a live
    // sign-in on the REST and engine routes, a whiteboard token on the
    // whiteboard's (the upload: its cookie alone).
    struct CMadeFor
    {
        int userId = 0;
        bool whiteboard = false;
        // A key of the token itself, which the token cannot be read back from.
        std::string tokenKey;
        // "u<id>" for a sign-in's account, "b<id>" for a whiteboard token's;
        // empty for none.
        std::string account() const;
    };
    CMadeFor madeFor(const httplib::Request &request);
    // The request carries a live sign-in, or the upload a whiteboard token.
    bool isSignedIn(const httplib::Request &request);
    // Whose turns the request takes: its sign-in's or whiteboard token's
    // account, else its client's address.
    std::string partyOf(const httplib::Request &request);

    CConfStore &m_store;
    const std::unique_ptr<CConnectionAdmission> &m_admission;
    const std::unique_ptr<CRequestTurns> &m_turns;
    std::unique_ptr<CAttemptLimiter> m_anonymousFeedbacks;
};

} // namespace confserver
