#include "crequestgate.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>

#include "http/cconfreply.h"
#include "http/cconnectionadmission.h"
#include "http/crequestturns.h"
#include "http/crequesttoken.h"
#include "http/cworkerturn.h"
#include "routes/cacsroutes.h"
#include "routes/cprobeandsiproutes.h"
#include "store/cattemptlimiter.h"
#include "store/cconfstore.h"
#include "whiteboard/cwhiteboards.h"

namespace confserver {

namespace {

// Request bodies: what each route's requests carry at most, here and at the
// front, which asks (answerWho). A sign-in, a join, a password or a name is
// a few fields of at most a few hundred characters; a meeting lists its
// invited members (500 fill it) beside a description of 2000 characters; a
// stroke has 20000 points; the engine's upload probe sends 128 KiB. Pictures
// and archives of logs are allowed more.
constexpr size_t kMaxFieldsBytes = 4 * 1024;
constexpr size_t kMaxMeetingBytes = 64 * 1024;
constexpr size_t kMaxStrokeBytes = 512 * 1024;
constexpr size_t kMaxAvatarBytes = 16 * 1024 * 1024;
constexpr size_t kMaxArchiveBytes = 64 * 1024 * 1024;
// An archive sent without a sign-in: whoever can reach the server may send
// one, so it is given less room.
constexpr unsigned long long kMaxAnonymousArchiveBytes = 16 * 1024 * 1024;
// Bodies over this size are few at once: each is held whole in memory,
// more than once, while it is handled.
constexpr unsigned long long kLargeBodyBytes = 1024 * 1024;
// A background picture's form: the picture and its part's headers.
constexpr size_t kMaxPictureFormBytes = CWhiteboards::kMaxPictureBytes + 64 * 1024;

const char kFeedbackPath[] = "/api/engine/v1/feedback";

size_t bodyLimitOf(const std::string &path)
{
    static const std::string meetings = "/api/rest/v2.0/meetings";
    static const std::pair<std::string, size_t> routes[] = {
        {kFeedbackPath, kMaxArchiveBytes},
        {CAcsRoutes::kUploadPath, kMaxPictureFormBytes},
        {"/api/engine/v1/avatar", kMaxAvatarBytes},
        {"/acs/strokes", kMaxStrokeBytes},
        {"/api/engine/v1/ping", size_t(kMaxProbeBytes)},
        {meetings, kMaxMeetingBytes},
    };
    for (const auto &route : routes) {
        if (path == route.first) {
            return route.second;
        }
    }
    // A meeting edited: "meetings/{id}".
    if (path.compare(0, meetings.size() + 1, meetings + '/') == 0 &&
        path.find('/', meetings.size() + 1) == std::string::npos) {
        return kMaxMeetingBytes;
    }
    return kMaxFieldsBytes;
}

// Refuses, before the body is read, what this server does not take: heads
// with more than one length, bodies over the route's limit, compressed
// bodies (a small one can inflate to gigabytes) and bodies of unannounced
// length.
bool refuseBody(const httplib::Request &request, httplib::Response &response)
{
    // Two lengths leave the body's end to whoever reads them: a front and
    // this server could each take another for the next request.
    if (request.get_header_value_count("Content-Length") > 1) {
        response.status = 400;
        return true;
    }
    const std::string encoding = request.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") {
        response.status = 415;
        return true;
    }
    // Chunks or any other coding of the transfer: only an announced length is read.
    if (request.has_header("Transfer-Encoding")) {
        response.status = 411;
        return true;
    }
    const std::string length = request.get_header_value("Content-Length");
    if (!length.empty()) {
        char *end = nullptr;
        errno = 0;
        const unsigned long long bytes = std::strtoull(length.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || length[0] == '-' || bytes > bodyLimitOf(request.path)) {
            response.status = 413;
            return true;
        }
    }
    return false;
}

// The length is a number within the route's limit: refuseBody() saw to that.
unsigned long long announcedLength(const httplib::Request &request)
{
    return std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
}

} // namespace

CRequestGate::CRequestGate(CConfStore &store, const std::unique_ptr<CConnectionAdmission> &admission,
                           const std::unique_ptr<CRequestTurns> &turns, const CServerLimits &limits)
    : m_store(store), m_admission(admission), m_turns(turns),
      m_anonymousFeedbacks(std::make_unique<CAttemptLimiter>(limits.anonymousFeedbacks, limits.anonymousFeedbackWindow))
{
    countKeptFeedbacks(limits);
}

CRequestGate::~CRequestGate() = default;

void CRequestGate::setLimits(const CServerLimits &limits)
{
    m_anonymousFeedbacks->setLimit(limits.anonymousFeedbacks, limits.anonymousFeedbackWindow);
    m_anonymousFeedbacks->setKeyLimit(limits.limiterKeys);
}

size_t CRequestGate::largestBody()
{
    return kMaxArchiveBytes;
}

void CRequestGate::countKeptFeedbacks(const CServerLimits &limits)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto steadyNow = CAttemptLimiter::Clock::now();
    for (const CFeedbackRecord &kept : m_store.anonymousFeedbacks()) {
        const qint64 age = now - kept.receivedAt;
        if (!kept.address.isEmpty() && kept.receivedAt > 0 && age >= 0 &&
            age < qint64(limits.anonymousFeedbackWindow.count())) {
            m_anonymousFeedbacks->failedAt(kept.address.toStdString(), steadyNow - std::chrono::milliseconds(age));
        }
    }
}

bool CRequestGate::hasBody(const httplib::Request &request)
{
    return request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0";
}

void CRequestGate::keepBodyless(const httplib::Request &request)
{
    if (request.has_header("Content-Length")) {
        return;
    }
    // The request object itself is not const; the library hands it to this
    // hook read-only because hooks seldom change it.
    const_cast<httplib::Request &>(request).headers.emplace("Content-Length", "0");
}

bool CRequestGate::refuse(const httplib::Request &request, httplib::Response &response)
{
    // An upload refused for want of room is asked again later: it is not
    // counted as one of the address's anonymous feedbacks.
    return refuseBody(request, response) || refuseLargeBody(request, response) || refuseFeedback(request, response);
}

bool CRequestGate::refuseFeedback(const httplib::Request &request, httplib::Response &response)
{
    if (request.path != kFeedbackPath) {
        return false;
    }
    const QString signIn = CRequestToken::signIn(request);
    if (!signIn.isEmpty()) {
        if (m_store.isTokenLive(signIn)) {
            return false;
        }
        sendError(response, codes::kInvalidToken, QStringLiteral("Invalid token"));
        return true;
    }
    if (announcedLength(request) > kMaxAnonymousArchiveBytes) {
        response.status = 413;
        return true;
    }
    if (m_anonymousFeedbacks->blocked(clientAddress(request))) {
        sendError(response, codes::kTooManyAttempts, QStringLiteral("Too many feedback uploads, try again later"));
        return true;
    }
    m_anonymousFeedbacks->failed(clientAddress(request));
    return false;
}

std::string CRequestGate::CMadeFor::account() const
{
    return userId ? (whiteboard ? "b" : "u") + std::to_string(userId) : std::string();
}

CRequestGate::CMadeFor CRequestGate::madeFor(const httplib::Request &request)
{
    CMadeFor madeFor;
    QString token;
    if (request.path.compare(0, 5, "/acs/") == 0) {
        token = request.path == CAcsRoutes::kUploadPath ? CRequestToken::whiteboardCookie(request)
                                                        : CRequestToken::whiteboard(request);
        CAcsGrant grant;
        if (!token.isEmpty() && m_store.acsGrant(token, &grant)) {
            madeFor.userId = grant.userId;
            madeFor.whiteboard = true;
        }
    } else {
        token = CRequestToken::signIn(request);
        madeFor.userId = token.isEmpty() ? 0 : m_store.userOfToken(token);
    }
    if (madeFor.userId) {
        madeFor.tokenKey =
            QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(16).toStdString();
    }
    return madeFor;
}

bool CRequestGate::isSignedIn(const httplib::Request &request)
{
    return madeFor(request).userId != 0;
}

std::string CRequestGate::partyOf(const httplib::Request &request)
{
    const CMadeFor made = madeFor(request);
    if (made.userId) {
        return "user|" + std::to_string(made.userId);
    }
    // A token of nobody's names no party: each made up would be one more.
    return "address|" + clientAddress(request);
}

void CRequestGate::answerWho(const httplib::Request &request, httplib::Response &response)
{
    const CMadeFor made = madeFor(request);
    response.status = 204;
    response.set_header(kAccountHeader, made.account());
    response.set_header(kSignInHeader, made.tokenKey);
    // The front takes no more than this route takes here, and of an archive
    // of nobody's (a token that is no live sign-in's too) no more than one
    // sent without a token.
    const unsigned long long limit = request.path == kFeedbackPath && !made.userId
                                         ? kMaxAnonymousArchiveBytes
                                         : static_cast<unsigned long long>(bodyLimitOf(request.path));
    response.set_header(kBodyLimitHeader, std::to_string(limit));
}

void CRequestGate::keepToTheFrontsReading(const httplib::Request &request)
{
    if (!request.has_header(kCountedHeader)) {
        return;
    }
    const std::string counted = request.get_header_value(kCountedHeader);
    if ((counted == kCountedForNobody ? std::string() : counted) != madeFor(request).account()) {
        CRequestToken::forget(request);
    }
}

bool CRequestGate::takeTurn(const httplib::Request &request, httplib::Response &response)
{
    CWorkerTurn &worker = CWorkerTurn::ofThisThread();
    // Whatever turn the worker still holds for its last request is not held
    // while this one waits.
    worker.giveBack();
    CRequestTurns::CTurn turn = m_turns->take(partyOf(request));
    const CRequestTurns::Taken taken = turn.taken();
    worker.hold(std::move(turn));
    switch (taken) {
    case CRequestTurns::Taken::Turn:
        return true;
    case CRequestTurns::Taken::TooMany:
    case CRequestTurns::Taken::TimedOut:
        sendTooMany(response, QStringLiteral("Too many of your requests at once, try again later"),
                    std::chrono::seconds(1));
        return false;
    case CRequestTurns::Taken::Closed:
        response.status = 503;
        return false;
    }
    return false;
}

bool CRequestGate::refuseLargeBody(const httplib::Request &request, httplib::Response &response)
{
    if (announcedLength(request) <= kLargeBodyBytes) {
        return false;
    }
    switch (m_admission->admitLargeBody({request.remote_addr, request.remote_port}, clientAddress(request),
                                        isSignedIn(request))) {
    case CConnectionAdmission::LargeBody::Admitted:
        return false;
    case CConnectionAdmission::LargeBody::AddressBusy:
        sendError(response, codes::kTooManyAttempts, QStringLiteral("Too many uploads at once, try again later"));
        return true;
    case CConnectionAdmission::LargeBody::ServerBusy:
        response.status = 503;
        response.set_header("Retry-After", "1");
        return true;
    }
    return false;
}

} // namespace confserver
