#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <QJsonDocument>

#include "ibackend.h"

typedef struct x509_store_st X509_STORE;

namespace httplib {
class ClientImpl;
class Result;
} // namespace httplib

namespace kd {
namespace sdk {

class CServerConnection;

// Answers the engine from the conference-management server's engine API
// ("/api/engine/v1/") over HTTP or verified HTTPS. Every request is bounded in
// time; a server that cannot be reached, is not trusted or answers nonsense
// gives an error code, never a hang. The server of the last feature query or
// sign-in serves everything that follows, unless a dial string names another.
//
// The requests to a server take turns on one connection, kept open between
// them for a short while (polls every few seconds keep it), so that a client
// holds one connection at the server's front, not one per request; a long
// upload takes a connection of its own, so that the polls do not wait for it.
class CHttpBackend : public IBackend
{
public:
    // "KDSDK_HTTP_TIMEOUT_MS" overrides the limit of each request.
    static std::chrono::milliseconds defaultTimeout();
    // The slowest upload, in bytes a second, that the engine waits for
    // ("KDSDK_HTTP_SLOWEST_UPLOAD" overrides it): a request's body may take
    // its size at this rate on top of the limit.
    static uint64_t defaultSlowestUpload();
    // How long a connection waits for the next request ("KDSDK_HTTP_KEEP_MS"
    // overrides it; 0: a connection for each request): longer than the
    // engine's polls are apart (2 s), below the time servers keep an idle
    // connection (confserver 5 s, its front 30 s), so that the engine closes
    // it first and seldom sends into one the server is closing.
    static std::chrono::milliseconds defaultKeep();

    explicit CHttpBackend(std::chrono::milliseconds timeout = defaultTimeout(),
                          uint64_t slowestUpload = defaultSlowestUpload(),
                          std::chrono::milliseconds keep = defaultKeep());
    ~CHttpBackend() override;

    void setTransport(bool secure, const std::string &rootCaPath) override;
    void abort() override;
    COutcome getFeature(const std::string &server, unsigned port, kd::engine::AVFeature &feature) override;
    COutcome signIn(const std::string &server, unsigned port, const std::string &username, const std::string &password,
                    kd::engine::KDUserInfo &user) override;
    int refreshUser(const std::string &token, kd::engine::KDUserInfo &user) override;
    void signOut(const std::string &token) override;
    kd::engine::KDPasswordPolicy passwordPolicy() override;
    COutcome changePassword(const std::string &token, const std::string &oldPassword,
                            const std::string &newPassword) override;
    int changeDisplayName(const std::string &token, const std::string &displayName) override;
    bool meetingRoundTrip(const std::string &number, int &milliseconds) override;
    COutcome takeIncomingCall(kd::engine::KDCallInfo &call) override;
    bool meetingEnded(const KDMeetingInfo &meeting) override;
    bool meetingParticipants(const KDMeetingInfo &meeting, CRemotePeople &others) override;
    bool rungMeetingEnded(const std::string &number) override;
    COutcome joinMeeting(const std::string &number, const std::string &password, const std::string &server,
                         const KDJoinRequest &who, KDMeetingInfo &meeting) override;
    void leaveMeeting(const KDMeetingInfo &meeting) override;
    COutcome uploadUserImage(const std::string &token, const std::string &path) override;
    COutcome downloadUserImage(const std::string &token, std::string &imageBytes) override;
    COutcome ping(const std::string &host, unsigned port, size_t upload, size_t download,
                  std::chrono::milliseconds limit) override;
    COutcome registerSip(const std::string &host, unsigned port, const std::string &username,
                         const std::string &password, const std::string &displayName,
                         const std::string &protocol) override;
    void unregisterSip(const std::string &host, unsigned port, const std::string &username) override;
    COutcome uploadFeedback(const std::vector<std::string> &files, const std::string &contact,
                            const std::string &description, const std::string &address,
                            const std::function<void(int)> &progress) override;

private:
    struct CEndpoint
    {
        std::string host;
        unsigned port = 0;
        bool secure = true;
        std::string rootCaPath;
    };

    struct CReply
    {
        COutcome outcome;
        int status = 0; // 0: no answer
        std::string body;
        QJsonDocument json;
    };

    // Bytes sent so far and in all.
    using SentCallback = std::function<void(uint64_t, uint64_t)>;

    CEndpoint endpointFor(const std::string &server, unsigned port) const;
    bool sessionEndpoint(CEndpoint *endpoint) const;
    // The server that issued the session's token, while there is one:
    // requests that carry the account's token go there and nowhere else,
    // whatever server was asked about its features since.
    bool accountEndpoint(CEndpoint *endpoint) const;
    // The account's token when the endpoint is the server that issued it,
    // reached the way it was issued (host, port and scheme); empty otherwise.
    std::string tokenFor(const CEndpoint &endpoint) const;
    // The timeout a call asked for; 0: the backend's own.
    std::chrono::milliseconds limitFor(std::chrono::milliseconds timeout) const;
    // The time a request with a body of that size may take to send: the
    // limit, and the body at the slowest upload rate.
    std::chrono::milliseconds sendLimitFor(std::chrono::milliseconds limit, uint64_t bodyBytes) const;
    // The connection to the endpoint's server whose turns its requests take.
    struct CLine
    {
        std::mutex turn;
        std::unique_ptr<CServerConnection> connection;
    };
    using Send = std::function<httplib::Result(httplib::ClientImpl &)>;
    // Whether a request goes once more, on a new connection, when the server
    // ended the kept connection it went on without a word: only one that
    // changes nothing on the server (a GET) may.
    enum class Repeat { Never, Once };

    std::shared_ptr<CLine> lineFor(const CEndpoint &endpoint) const;
    // keep: how long it waits for a further exchange.
    std::unique_ptr<CServerConnection> makeConnection(const CEndpoint &endpoint, std::chrono::milliseconds keep) const;
    // Runs one exchange with a client that abort() can cut short. Its answer
    // is bounded in size by its route (the target) and in time by the
    // timeout (0: the backend's own) after the server took the request's
    // last byte; a request with a body may take the time its size needs.
    CReply exchange(const CEndpoint &endpoint, const std::string &target, bool expectJson, const Send &send,
                    Repeat repeat, std::chrono::milliseconds timeout = {}, uint64_t bodyBytes = 0) const;
    // The exchange on that connection, sent once more on a new connection
    // when the server had closed the one kept for it and repeat allows.
    CReply exchangeOn(CServerConnection &connection, const CEndpoint &endpoint, const std::string &target,
                      bool expectJson, const Send &send, Repeat repeat, std::chrono::milliseconds timeout,
                      uint64_t bodyBytes) const;
    // Whether the server of a plain endpoint speaks TLS on that port.
    bool answersOverTls(const CEndpoint &plain, std::chrono::milliseconds timeout) const;
    CReply get(const CEndpoint &endpoint, const std::string &path, bool expectJson = true) const;
    CReply post(const CEndpoint &endpoint, const std::string &path, const std::string &body,
                const std::string &contentType, const SentCallback &sent = SentCallback()) const;
    COutcome uploadFile(const CEndpoint &endpoint, const std::string &path, const std::string &token,
                        const std::string &contact, const std::string &description, const SentCallback &sent);
    void fillUser(const QJsonObject &reply, kd::engine::KDUserInfo &user) const;
    // What the server says of a meeting: it runs, it is over, it has no
    // meeting of that number (never had, or forgot it), or nothing that
    // tells. With its participant id, the caller stays listed there.
    enum class CMeetingState { Running, Ended, Unknown, CannotSay };
    CMeetingState meetingState(const CEndpoint &endpoint, const std::string &number, int64_t participantId = 0) const;
    // The server a meeting was joined on with this participant id, a
    // guest's own included; false when this client has no such entry.
    bool joinedEndpoint(int64_t participantId, CEndpoint *endpoint) const;
    // Meetings this client joined or was rung for, by server ("host:port/number").
    static std::string meetingPlace(const CEndpoint &endpoint, const std::string &number);
    void rememberMeeting(const CEndpoint &endpoint, const std::string &number);
    bool isKnownMeeting(const CEndpoint &endpoint, const std::string &number) const;
    // A refusal of a join as the user should hear it: a meeting the server
    // says is over has ended, also one this client knows that a server
    // answers as it answers a number it never had.
    COutcome joinRefusal(const CEndpoint &endpoint, const std::string &number, const COutcome &refusal) const;
    void fetchPolicy(const CEndpoint &endpoint);

    const std::chrono::milliseconds m_timeout;
    const uint64_t m_slowestUpload;
    const std::chrono::milliseconds m_keep;

    mutable std::mutex m_mutex;
    bool m_secure = true;
    std::string m_rootCaPath;
    bool m_hasSession = false;
    CEndpoint m_session;
    std::string m_token;
    CEndpoint m_tokenIssuer;
    std::string m_appServerType;
    std::string m_urlSuffixForPC;
    bool m_policyKnown = false;
    kd::engine::KDPasswordPolicy m_policy;
    bool m_aborted = false;
    mutable std::set<CServerConnection *> m_inFlight;
    // By scheme, server and root certificate file.
    mutable std::map<std::string, std::shared_ptr<CLine>> m_lines;
    // The trusted authorities with the root certificate file, for a TLS
    // context to keep: a reference of its own.
    static X509_STORE *trustStore(const std::string &rootCaPath);
    // Where each joined participant was joined, for its leave.
    std::map<int64_t, CEndpoint> m_joined;
    // The newest meetings this client joined or was rung for, oldest first.
    static constexpr size_t kKnownMeetingsKept = 100;
    std::deque<std::string> m_knownMeetings;
};

} // namespace sdk
} // namespace kd
