#include "routes/cengineroutes.h"

#include <string>

#include <httplib.h>

#include <QJsonObject>

#include "bodies/cjsonbody.h"
#include "http/cconfreply.h"
#include "http/cguesslimits.h"
#include "http/crequestparts.h"
#include "http/crequesttoken.h"
#include "store/cattemptlimiter.h"
#include "store/cconfstore.h"

namespace confserver {

namespace {

// Wrong passwords at sign-in: a few per account, since the account's owner
// may mistype, and more per client, which may be a shared machine.
constexpr int kWrongPasswordsPerAccount = 10;
constexpr int kWrongPasswordsPerAddress = 30;
constexpr std::chrono::minutes kWrongPasswordWindow{1};
// Wrong meeting passwords: as many for a meeting from all clients together
// as for an account, and a few per client and meeting.
constexpr int kWrongPasswordsPerMeeting = 10;
constexpr int kWrongMeetingPasswordsPerAddress = 5;
// Joins per guest address and per signed-in account: each one lists its
// caller in a meeting until a leave.
constexpr int kJoinsPerCaller = 60;
constexpr std::chrono::minutes kJoinWindow{1};

QString token(const httplib::Request &request)
{
    return CRequestToken::signIn(request);
}

QString match(const httplib::Request &request)
{
    return CRequestParts::match(request);
}

QByteArray body(const httplib::Request &request)
{
    return CRequestParts::body(request);
}

QString param(const httplib::Request &request, const char *name)
{
    return CRequestParts::param(request, name);
}

} // namespace

CEngineRoutes::CEngineRoutes(CConfStore &store)
    : m_store(store), m_meetingGuesses(std::make_unique<CGuessLimits>(
                          kWrongPasswordsPerMeeting, kWrongMeetingPasswordsPerAddress, kWrongPasswordWindow)),
      m_accountGuesses(
          std::make_unique<CGuessLimits>(kWrongPasswordsPerAccount, kWrongPasswordsPerAddress, kWrongPasswordWindow)),
      m_guestJoins(std::make_unique<CAttemptLimiter>(kJoinsPerCaller, kJoinWindow)),
      m_accountJoins(std::make_unique<CAttemptLimiter>(kJoinsPerCaller, kJoinWindow))
{
}

CEngineRoutes::~CEngineRoutes() = default;

void CEngineRoutes::setKeyLimit(size_t keys)
{
    m_meetingGuesses->setKeyLimit(keys);
    m_accountGuesses->setKeyLimit(keys);
    m_guestJoins->setKeyLimit(keys);
    m_accountJoins->setKeyLimit(keys);
}

void CEngineRoutes::setPasswordAttemptLimit(int perMeeting, int perAddress, std::chrono::milliseconds window)
{
    m_meetingGuesses->setLimit(perMeeting, perAddress, window);
}

void CEngineRoutes::setSignInAttemptLimit(int perAccount, int perAddress, std::chrono::milliseconds window)
{
    m_accountGuesses->setLimit(perAccount, perAddress, window);
}

void CEngineRoutes::setJoinLimit(int joins, std::chrono::milliseconds window)
{
    m_guestJoins->setLimit(joins, window);
    m_accountJoins->setLimit(joins, window);
}

void CEngineRoutes::signIn(const httplib::Request &request, httplib::Response &response)
{
    const QByteArray login = body(request);
    QJsonObject fields;
    CJsonBody::parseObject(login, &fields);
    const QString account = fields.value("account").toString();
    // An account's other name (its mail address) counts for the account; a
    // name of no account is counted too, so that the answers do not tell
    // which accounts there are.
    const int userId = m_store.accountUserId(account);
    const std::string accountKey = userId ? "user|" + std::to_string(userId) : "name|" + account.toStdString();
    sendResult(response, m_accountGuesses->check(accountKey, clientAddress(request), codes::kInvalidLogin,
                                                 [&] { return m_store.login(login); }));
}

CResult CEngineRoutes::checkMeetingPassword(const httplib::Request &request, const std::function<CResult()> &check)
{
    // Every spelling of a meeting's number (leading zeros) counts for the
    // meeting; text that names no meeting has no password to guess. Those
    // the meeting belongs to know its password: they are neither counted
    // nor held back by the guessing of others.
    int number = 0;
    if (!CConfStore::parseNumber(match(request), &number) || m_store.belongsTo(token(request), number)) {
        return check();
    }
    const std::string meeting = std::to_string(number);
    return m_meetingGuesses->check(meeting, clientAddress(request) + '|' + meeting, codes::kWrongMeetingRoomPassword,
                                   check);
}

void CEngineRoutes::join(const httplib::Request &request, httplib::Response &response)
{
    // Each join lists its caller until a leave. A guest needs no account, so
    // its address is all that tells one guest from the others; a signed-in
    // join counts for its account, wherever it comes from (an office behind
    // one address). A token that is no sign-in's is refused by the store.
    const QString signIn = token(request);
    const std::string address = clientAddress(request);
    if (signIn.isEmpty() && !m_guestJoins->take(address)) {
        sendTooMany(response, QStringLiteral("Too many guest joins from this address, try again later"),
                    m_guestJoins->waitOf(address));
        return;
    }
    const int userId = signIn.isEmpty() ? 0 : m_store.userOfToken(signIn);
    const std::string account = "user|" + std::to_string(userId);
    if (userId && !m_accountJoins->take(account)) {
        sendTooMany(response, QStringLiteral("Too many joins of this account, try again later"),
                    m_accountJoins->waitOf(account));
        return;
    }
    sendResult(response, checkMeetingPassword(
                             request, [&] { return m_store.joinMeeting(signIn, match(request), body(request)); }));
}

void CEngineRoutes::install(httplib::Server &server)
{
    CConfStore &store = m_store;
    const std::string engine = "/api/engine/v1";
    server.Get(engine + "/features", [&store](const httplib::Request &, httplib::Response &response) {
        sendResult(response, store.features());
    });
    server.Post(engine + "/login",
                [this](const httplib::Request &request, httplib::Response &response) { signIn(request, response); });
    server.Get(engine + "/user", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.refreshUser(token(request)));
    });
    server.Put(engine + "/user/displayName", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.changeDisplayName(token(request), body(request)));
    });
    server.Post(engine + "/ring", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.ring(body(request)));
    });
    server.Get(engine + "/incoming", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.takeIncoming(token(request)));
    });
    server.Get(engine + "/passwordPolicy", [&store](const httplib::Request &, httplib::Response &response) {
        sendResult(response, store.passwordPolicy());
    });
    server.Post(engine + "/password", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.changePassword(token(request), body(request)));
    });
    server.Get(engine + "/avatar", [&store](const httplib::Request &request, httplib::Response &response) {
        const QByteArray image = store.avatarOfToken(token(request));
        if (image.isEmpty()) {
            sendError(response, codes::kInvalidToken, QStringLiteral("Invalid token"));
            return;
        }
        response.set_content(image.toStdString(), "image/jpeg");
    });
    server.Post(engine + "/avatar", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.uploadAvatar(token(request), body(request)));
    });
    server.Post(engine + "/feedback", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response,
                   store.uploadFeedback(token(request), param(request, "contact"), param(request, "description"),
                                        body(request), QString::fromStdString(clientAddress(request))));
    });
    server.Get(engine + R"(/meetings/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.meetingInfo(match(request)));
    });
    server.Get(engine + R"(/meetings/([^/]+)/state)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   sendResult(response, store.meetingState(match(request), param(request, "participantId")));
               });
    server.Post(engine + R"(/meetings/([^/]+)/password)",
                [this](const httplib::Request &request, httplib::Response &response) {
                    sendResult(response, checkMeetingPassword(request, [&] {
                                   return m_store.checkMeetingPassword(match(request), body(request));
                               }));
                });
    server.Get(engine + R"(/meetings/([^/]+)/participants)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   sendResult(response, store.meetingParticipants(match(request), token(request),
                                                                  param(request, "participantId")));
               });
    server.Post(engine + R"(/meetings/([^/]+)/join)",
                [this](const httplib::Request &request, httplib::Response &response) { join(request, response); });
    server.Post(engine + R"(/meetings/([^/]+)/leave)",
                [&store](const httplib::Request &request, httplib::Response &response) {
                    sendResult(response, store.leaveMeeting(match(request), body(request)));
                });
}

} // namespace confserver
