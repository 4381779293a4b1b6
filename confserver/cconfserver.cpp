#include "cconfserver.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <httplib.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include "routes/cacsroutes.h"
#include "store/cattemptlimiter.h"
#include "http/cconfreply.h"
#include "store/cconfstore.h"
#include "http/cconnectionadmission.h"
#include "http/cgrowingtaskqueue.h"
#include "http/cadmittingserver.h"
#include "http/cguesslimits.h"
#include "bodies/cjsonbody.h"
#include "routes/cportalroutes.h"
#include "routes/cprobeandsiproutes.h"
#include "http/csolequeryvalue.h"
#include "http/crequestturns.h"
#include "routes/cupgraderoutes.h"
#include "whiteboard/cwhiteboards.h"

namespace confserver {

namespace {

constexpr size_t kRequestsKept = 2000;
// A request must arrive, and an answer leave, at a steady pace; a
// connection serves a bounded number of requests.
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100;
// Workers that stay after a quiet spell, ready for the next connections.
constexpr size_t kKeptWorkers = 8;
// Connections the system holds for accepting, as nginx's own listen does.
constexpr int kListenBacklog = 511;
// Request bodies: what each route's requests carry at most. A sign-in, a
// join, a password or a name is a few fields of at most a few hundred
// characters; a meeting lists its invited members (500 fill it) beside a
// description of 2000 characters; a stroke has 20000 points; the engine's
// upload probe sends 128 KiB. Pictures and archives of logs are allowed more.
constexpr size_t kMaxFieldsBytes = 4 * 1024;
constexpr size_t kMaxMeetingBytes = 64 * 1024;
constexpr size_t kMaxStrokeBytes = 512 * 1024;
constexpr size_t kMaxAvatarBytes = 16 * 1024 * 1024;
constexpr size_t kMaxArchiveBytes = 64 * 1024 * 1024;
// An archive sent without a sign-in: whoever can reach the server may send
// one, so it is given less room (as at the front).
constexpr unsigned long long kMaxAnonymousArchiveBytes = 16 * 1024 * 1024;
// Bodies over this size are few at once: each is held whole in memory,
// more than once, while it is handled.
constexpr unsigned long long kLargeBodyBytes = 1024 * 1024;
// A background picture's form: the picture and its part's headers.
constexpr size_t kMaxPictureFormBytes = CWhiteboards::kMaxPictureBytes + 64 * 1024;

const char kFeedbackPath[] = "/api/engine/v1/feedback";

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

// The request announces a body (of a length: others are refused).
bool hasBody(const httplib::Request &request)
{
    return request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0";
}

// A request that announces neither a length nor chunks has no body
// (HTTP/1.1). The library would read one until the connection closes, with
// no limit: it is told the length instead.
void keepBodyless(const httplib::Request &request)
{
    if (request.has_header("Content-Length")) {
        return;
    }
    // The request object itself is not const; the library hands it to this
    // hook read-only because hooks seldom change it.
    const_cast<httplib::Request &>(request).headers.emplace("Content-Length", "0");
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

// The text is an IPv4 or IPv6 address (blanks around it aside): its usual
// form, as the system names a peer.
bool ipAddress(const std::string &text, std::string *address)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::string trimmed = text.substr(first, last - first + 1);
    char binary[sizeof(in6_addr)];
    char form[INET6_ADDRSTRLEN] = {};
    for (const int family : {AF_INET, AF_INET6}) {
        if (::inet_pton(family, trimmed.c_str(), binary) == 1 &&
            ::inet_ntop(family, binary, form, sizeof(form)) != nullptr) {
            *address = form;
            return true;
        }
    }
    return false;
}

// Compares the whole of both, so that the time it takes does not tell how
// much of a guess was right.
bool sameSecret(const std::string &given, const std::string &secret)
{
    if (given.size() != secret.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (size_t i = 0; i < secret.size(); ++i) {
        differ |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return differ == 0;
}

// A throttled answer goes out in a piece every this many milliseconds.
constexpr int kThrottleStepMs = 50;
// Marks an answer for throttling between the fault and the route's handler;
// never sent.
const char kThrottleHeader[] = "X-Confserver-Throttle";

// The routes here answer as the route files do.
void send(httplib::Response &response, const CResult &result)
{
    sendResult(response, result);
}

QString param(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_param_value(name));
}

QString token(const httplib::Request &request)
{
    return CSoleQueryValue::of(request, "token");
}

QString match(const httplib::Request &request, int index = 1)
{
    return QString::fromStdString(request.matches[index].str());
}

QByteArray body(const httplib::Request &request)
{
    return QByteArray::fromStdString(request.body);
}

// The host the client named in its request, without the port (an IPv6
// address in its brackets); empty without one, or with one that is no name.
QString hostOf(const httplib::Request &request)
{
    static const QRegularExpression host(QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$"));
    return host.match(QString::fromStdString(request.get_header_value("Host"))).captured(1);
}

} // namespace

bool CFault::parse(const QString &text, CFault *fault)
{
    const QStringList parts = text.split(':');
    if (parts.size() < 2 || parts.size() > 4) {
        return false;
    }
    static const std::pair<const char *, Kind> kinds[] = {
        {"delay", Kind::Delay}, {"error", Kind::ErrorCode},   {"http500", Kind::Http500}, {"notjson", Kind::NotJson},
        {"drop", Kind::Drop},   {"throttle", Kind::Throttle}, {"blank", Kind::Blank},     {"status", Kind::Status}};
    bool known = false;
    for (const auto &kind : kinds) {
        if (parts[1] == QLatin1String(kind.first)) {
            fault->kind = kind.second;
            known = true;
        }
    }
    bool numbers = true;
    fault->route = parts[0].toStdString();
    fault->value = parts.size() > 2 ? parts[2].toInt(&numbers) : 0;
    if (numbers && parts.size() > 3) {
        fault->times = parts[3].toInt(&numbers);
    }
    // A status fault needs a status to answer.
    const bool status = fault->kind != Kind::Status || (fault->value >= 100 && fault->value <= 599);
    return known && numbers && status;
}

CConfServer::CConfServer(CConfStore &store, bool tls, const std::string &certPath, const std::string &keyPath)
    : m_store(store), m_bTls(tls)
{
    m_admission = makeAdmission();
    m_turns = makeTurns();
    if (tls) {
        auto server = std::make_unique<CAdmittingServer<httplib::SSLServer>>(m_admission, m_limits, certPath.c_str(),
                                                                             keyPath.c_str());
        m_widenBacklog = [admitting = server.get()](int connections) { admitting->widenBacklog(connections); };
        m_adopt = [admitting = server.get()](int listening) { admitting->adopt(listening); };
        m_server = std::move(server);
    } else {
        auto server = std::make_unique<CAdmittingServer<httplib::Server>>(m_admission, m_limits);
        m_widenBacklog = [admitting = server.get()](int connections) { admitting->widenBacklog(connections); };
        m_adopt = [admitting = server.get()](int listening) { admitting->adopt(listening); };
        m_server = std::move(server);
    }
    m_server->new_task_queue = [this] {
        // A request whose answer went wrong may not have given its turn back.
        return new CGrowingTaskQueue(m_limits.maxWorkers, m_limits.maxWaiting, kKeptWorkers,
                                     CGrowingTaskQueue::startDetached, &CRequestTurns::giveBack);
    };
    // As servers listen: a restart binds at once however many connections
    // of the last run wait out their close (SO_REUSEADDR), and a second
    // server on the port is refused instead of sharing its clients
    // (the library's own options ask for SO_REUSEPORT).
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_read_timeout(kReadTimeoutSeconds);
    m_server->set_write_timeout(kWriteTimeoutSeconds);
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    m_server->set_keep_alive_max_count(kKeepAliveRequests);
    m_server->set_payload_max_length(kMaxArchiveBytes);
    m_meetingGuesses = std::make_unique<CGuessLimits>(kWrongPasswordsPerMeeting, kWrongMeetingPasswordsPerAddress,
                                                      kWrongPasswordWindow);
    m_accountGuesses =
        std::make_unique<CGuessLimits>(kWrongPasswordsPerAccount, kWrongPasswordsPerAddress, kWrongPasswordWindow);
    m_guestJoins = std::make_unique<CAttemptLimiter>(kJoinsPerCaller, kJoinWindow);
    m_accountJoins = std::make_unique<CAttemptLimiter>(kJoinsPerCaller, kJoinWindow);
    m_anonymousFeedbacks =
        std::make_unique<CAttemptLimiter>(m_limits.anonymousFeedbacks, m_limits.anonymousFeedbackWindow);
    countKeptFeedbacks();
    m_whiteboards = std::make_shared<CWhiteboards>();
    m_whiteboards->setWorkers(m_limits.maxWorkers);
    m_store.attachBoards(m_whiteboards);
    installRoutes();
}

CConfServer::~CConfServer()
{
    stop();
}

void CConfServer::countKeptFeedbacks()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto steadyNow = CAttemptLimiter::Clock::now();
    for (const CFeedbackRecord &kept : m_store.anonymousFeedbacks()) {
        const qint64 age = now - kept.receivedAt;
        if (!kept.address.isEmpty() && kept.receivedAt > 0 && age >= 0 &&
            age < qint64(m_limits.anonymousFeedbackWindow.count())) {
            m_anonymousFeedbacks->failedAt(kept.address.toStdString(), steadyNow - std::chrono::milliseconds(age));
        }
    }
}

std::string CConfServer::defaultCertPath()
{
    return CONFSERVER_TLS_DIR "/server.pem";
}

std::string CConfServer::defaultKeyPath()
{
    return CONFSERVER_TLS_DIR "/server.key";
}

std::string CConfServer::rootCaPath()
{
    return CONFSERVER_TLS_DIR "/rootca.pem";
}

std::string CConfServer::selfSignedCertPath()
{
    return CONFSERVER_TLS_DIR "/selfsigned.pem";
}

std::string CConfServer::selfSignedKeyPath()
{
    return CONFSERVER_TLS_DIR "/selfsigned.key";
}

bool CConfServer::start(const std::string &host, int port)
{
    if (!m_server->is_valid() || m_thread.joinable()) {
        m_startError = m_thread.joinable() ? "it listens already" : "the certificate or its key cannot be read";
        return false;
    }
    m_host = host;
    errno = 0;
    if (port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else {
        m_port = m_server->bind_to_port(host, port) ? port : -1;
    }
    if (m_port <= 0) {
        // What the system said of the last address tried.
        m_startError = errno != 0 ? std::strerror(errno) : "no address to listen on";
        return false;
    }
    m_widenBacklog(kListenBacklog);
    return listenAfterBind();
}

bool CConfServer::startLocal(const std::string &path)
{
    if (!m_server->is_valid() || m_thread.joinable()) {
        m_startError = m_thread.joinable() ? "it listens already" : "the certificate or its key cannot be read";
        return false;
    }
    const socket_t listening = listenOnLocalSocket(path, kListenBacklog, &m_startError);
    if (listening == INVALID_SOCKET) {
        return false;
    }
    m_adopt(listening);
    m_host.clear();
    m_port = 0;
    m_localPath = path;
    return listenAfterBind();
}

bool CConfServer::listenAfterBind()
{
    {
        std::lock_guard<std::mutex> lock(m_faultMutex);
        m_bStopping = false;
    }
    // Each start has an admission of its own, with the limits of the time: one
    // closed by an earlier stop admits nothing.
    m_admission = makeAdmission();
    m_turns = makeTurns();
    m_bListenEnded = false;
    m_bStarted = true;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_bListenEnded = true;
    });
    return true;
}

void CConfServer::stop()
{
    requestStop();
    wait();
}

void CConfServer::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_faultMutex);
        m_bStopping = true;
    }
    m_stopCondition.notify_all();
    if (!m_bStarted) {
        return;
    }
    // A stop that comes before the thread has begun to listen is lost, and
    // the listen then waits for a connection for ever: on a busy machine the
    // thread may not have run yet when a test is already done with us.
    const auto asked = std::chrono::steady_clock::now();
    auto warnAt = asked + std::chrono::seconds(5);
    while (!m_server->is_running() && !m_bListenEnded) {
        if (std::chrono::steady_clock::now() >= warnAt) {
            qWarning("confserver: the listening thread has not started %lld s after the stop was asked",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - asked)
                             .count()));
            warnAt += std::chrono::seconds(5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_server->stop();
    m_admission->close();
    m_turns->close();
}

void CConfServer::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_bStarted = false;
    if (!m_localPath.empty()) {
        ::unlink(m_localPath.c_str());
        m_localPath.clear();
    }
}

QString CConfServer::baseUrl() const
{
    if (!m_localPath.empty()) {
        return QStringLiteral("unix:") + QString::fromStdString(m_localPath);
    }
    return QStringLiteral("%1://%2:%3")
        .arg(m_bTls ? QStringLiteral("https") : QStringLiteral("http"), QString::fromStdString(m_host))
        .arg(m_port);
}

void CConfServer::addFault(const CFault &fault)
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.push_back(fault);
}

void CConfServer::setLimits(const CServerLimits &limits)
{
    m_limits = limits;
    m_anonymousFeedbacks->setLimit(limits.anonymousFeedbacks, limits.anonymousFeedbackWindow);
    m_anonymousFeedbacks->setKeyLimit(limits.limiterKeys);
    m_meetingGuesses->setKeyLimit(limits.limiterKeys);
    m_accountGuesses->setKeyLimit(limits.limiterKeys);
    m_guestJoins->setKeyLimit(limits.limiterKeys);
    m_accountJoins->setKeyLimit(limits.limiterKeys);
    m_whiteboards->setWorkers(limits.maxWorkers);
}

std::unique_ptr<CRequestTurns> CConfServer::makeTurns() const
{
    return std::make_unique<CRequestTurns>(m_limits.turnsAtOnce, m_limits.turnsWaiting, m_limits.longestTurnWait);
}

std::unique_ptr<CConnectionAdmission> CConfServer::makeAdmission() const
{
    return std::make_unique<CConnectionAdmission>(m_limits.largeBodiesPerAddress, m_limits.largeBodies,
                                                  m_limits.anonymousLargeBodies);
}

bool CConfServer::setFront(const std::string &address, const std::string &secret)
{
    std::string front = address;
    if ((address != CConnectionAdmission::kLocalSocketPeer && !ipAddress(address, &front)) || secret.empty()) {
        return false;
    }
    m_front = front;
    m_frontSecret = secret;
    return true;
}

bool CConfServer::cameThroughFront(const httplib::Request &request) const
{
    // Any process of the machine can reach the front's address: only the
    // front knows its secret.
    return !m_front.empty() && request.remote_addr == m_front &&
           sameSecret(request.get_header_value(kFrontSecretHeader), m_frontSecret);
}

void CConfServer::findOrigin(const httplib::Request &request) const
{
    const std::string own = m_bTls ? "https" : "http";
    if (!cameThroughFront(request)) {
        setClientOrigin(request, request.remote_addr, own);
        return;
    }
    // The front names the client last, after whatever the client said itself.
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    const size_t comma = forwarded.rfind(',');
    std::string client;
    if (!ipAddress(forwarded.substr(comma == std::string::npos ? 0 : comma + 1), &client)) {
        client = request.remote_addr;
    }
    const std::string scheme = request.get_header_value("X-Forwarded-Proto");
    setClientOrigin(request, client, scheme == "https" || scheme == "http" ? scheme : own);
}

bool CConfServer::refuseFeedback(const httplib::Request &request, httplib::Response &response)
{
    if (request.path != kFeedbackPath) {
        return false;
    }
    const QString signIn = token(request);
    if (!signIn.isEmpty()) {
        if (m_store.isTokenLive(signIn)) {
            return false;
        }
        sendError(response, codes::kInvalidToken, QStringLiteral("Invalid token"));
        return true;
    }
    // The length is a number within the route's limit: refuseBody() saw to that.
    if (std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) > kMaxAnonymousArchiveBytes) {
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

bool CConfServer::isSignedIn(const httplib::Request &request)
{
    const QString signIn = token(request);
    if (!signIn.isEmpty() && m_store.isTokenLive(signIn)) {
        return true;
    }
    return request.path == CAcsRoutes::kUploadPath && m_store.acsGrant(CAcsRoutes::jwtOf(request));
}

std::string CConfServer::partyOf(const httplib::Request &request)
{
    const QString signIn = token(request);
    const int user = signIn.isEmpty() ? 0 : m_store.userOfToken(signIn);
    if (user) {
        return "user|" + std::to_string(user);
    }
    CAcsGrant grant;
    if (request.path.compare(0, 5, "/acs/") == 0 && m_store.acsGrant(CAcsRoutes::jwtOf(request), &grant)) {
        return "user|" + std::to_string(grant.userId);
    }
    // A token of nobody's names no party: each made up would be one more.
    return "address|" + clientAddress(request);
}

bool CConfServer::takeTurn(const httplib::Request &request, httplib::Response &response)
{
    switch (m_turns->take(partyOf(request))) {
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

bool CConfServer::refuseLargeBody(const httplib::Request &request, httplib::Response &response)
{
    // The length is a number within the route's limit: refuseBody() saw to that.
    if (std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) <= kLargeBodyBytes) {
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

void CConfServer::setPasswordAttemptLimit(int perMeeting, int perAddress, std::chrono::milliseconds window)
{
    m_meetingGuesses->setLimit(perMeeting, perAddress, window);
}

void CConfServer::setSignInAttemptLimit(int perAccount, int perAddress, std::chrono::milliseconds window)
{
    m_accountGuesses->setLimit(perAccount, perAddress, window);
}

void CConfServer::setJoinLimit(int joins, std::chrono::milliseconds window)
{
    m_guestJoins->setLimit(joins, window);
    m_accountJoins->setLimit(joins, window);
}

void CConfServer::signIn(const httplib::Request &request, httplib::Response &response)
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
    send(response, m_accountGuesses->check(accountKey, clientAddress(request), codes::kInvalidLogin,
                                           [&] { return m_store.login(login); }));
}

CResult CConfServer::checkMeetingPassword(const httplib::Request &request, const std::function<CResult()> &check)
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

void CConfServer::join(const httplib::Request &request, httplib::Response &response)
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
    send(response,
         checkMeetingPassword(request, [&] { return m_store.joinMeeting(signIn, match(request), body(request)); }));
}

void CConfServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.clear();
}

bool CConfServer::isStopping() const
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    return m_bStopping;
}

bool CConfServer::sleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(m_faultMutex);
    return !m_stopCondition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStopping; });
}

void CConfServer::throttle(httplib::Response &response)
{
    const int rate = std::max(1, std::atoi(response.get_header_value(kThrottleHeader).c_str()));
    response.headers.erase(kThrottleHeader);
    if (!response.content_provider_) {
        // An answer made whole goes out through a provider as well, paced
        // as answers read from elsewhere (a package's file) are.
        const std::string type = response.get_header_value("Content-Type");
        response.headers.erase("Content-Type");
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        response.set_content_provider(
            body->size(), type.empty() ? "application/octet-stream" : type,
            [body](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(body->data() + offset, length);
            },
            nullptr);
    }
    // The route's provider is asked for one piece at a time.
    const size_t piece = std::max<size_t>(1, size_t(rate) * kThrottleStepMs / 1000);
    response.content_provider_ = [this, whole = std::move(response.content_provider_),
                                  piece](size_t offset, size_t length, httplib::DataSink &sink) {
        return whole(offset, std::min(piece, length), sink) && sleepUnlessStopped(kThrottleStepMs);
    };
}

std::vector<std::string> CConfServer::requestsTo(const std::string &route) const
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    std::vector<std::string> targets;
    for (const auto &request : m_requests) {
        if (request.first.find(route) != std::string::npos) {
            targets.push_back(request.second);
        }
    }
    return targets;
}

bool CConfServer::applyFault(const httplib::Request &request, httplib::Response &response)
{
    // A signed-in engine asks for incoming calls every 2 s by itself: the poll
    // is neither recorded nor hit by faults, which stay about what clients do.
    if (request.path == "/api/engine/v1/incoming") {
        return false;
    }
    CFault fault;
    {
        std::lock_guard<std::mutex> lock(m_faultMutex);
        // Bounded, so a server that runs for days does not grow without end.
        if (m_requests.size() >= kRequestsKept) {
            m_requests.erase(m_requests.begin(), m_requests.begin() + kRequestsKept / 2);
        }
        m_requests.emplace_back(request.path, request.target);
        auto found = std::find_if(m_faults.begin(), m_faults.end(), [&request](const CFault &candidate) {
            return request.path.find(candidate.route) != std::string::npos;
        });
        if (found == m_faults.end()) {
            return false;
        }
        fault = *found;
        if (found->times > 0 && --found->times == 0) {
            m_faults.erase(found);
        }
    }
    switch (fault.kind) {
    case CFault::Kind::Delay:
        sleepUnlessStopped(fault.value);
        return false;
    case CFault::Kind::ErrorCode:
        sendError(response, fault.value, QStringLiteral("Injected error"));
        return true;
    case CFault::Kind::Http500:
        response.status = 500;
        response.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return true;
    case CFault::Kind::NotJson:
        response.status = 200;
        response.set_content("Service temporarily unavailable", "text/plain");
        return true;
    case CFault::Kind::Throttle:
        // The route answers; the post-routing handler then sends it slowly.
        response.set_header(kThrottleHeader, std::to_string(fault.value));
        return false;
    case CFault::Kind::Blank:
        response.status = 200;
        response.set_header("Cache-Control", "no-store");
        response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>",
                             "text/html; charset=utf-8");
        return true;
    case CFault::Kind::Status:
        response.status = fault.value;
        return true;
    case CFault::Kind::Drop:
        // The headers promise a body that never comes: the client sees the
        // connection closed in the middle of the reply.
        response.set_content_provider(
            64, "application/json", [](size_t, size_t, httplib::DataSink &) { return false; }, nullptr);
        return true;
    }
    return false;
}

void CConfServer::installRoutes()
{
    httplib::Server &server = *m_server;
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        m_admission->headArrived({request.remote_addr, request.remote_port});
        findOrigin(request);
        // An upload refused for want of room is asked again later: it is not
        // counted as one of the address's anonymous feedbacks.
        if (refuseBody(request, response) || refuseLargeBody(request, response) || refuseFeedback(request, response)) {
            // A body refused unread would be taken for the connection's next request.
            endConnectionAfterAnswer(request);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (applyFault(request, response)) {
            // Answered before the body was read, like a refused one.
            if (hasBody(request)) {
                closeAfterAnswer(request);
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        // Last: a request refused above costs nothing worth a turn, and a
        // turn is not held while a refusal goes out.
        if (!takeTurn(request, response)) {
            endConnectionAfterAnswer(request);
            return httplib::Server::HandlerResponse::Handled;
        }
        keepBodyless(request);
        CAcsRoutes::keepFormRaw(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called once an answer has gone out: the connection's next head is due.
    server.set_logger([this](const httplib::Request &request, const httplib::Response &) {
        m_admission->answered({request.remote_addr, request.remote_port}, endsConnection(request));
    });
    server.set_post_routing_handler([this](const httplib::Request &, httplib::Response &response) {
        // The work is done: the answer goes out at the reader's pace, which
        // holds up none of the party's other requests.
        CRequestTurns::giveBack();
        if (response.has_header(kThrottleHeader)) {
            throttle(response);
        }
    });
    CConfStore &store = m_store;
    installProbeAndSipRoutes(server, store, *m_accountGuesses);

    const std::string rest = "/api/rest/v2.0";
    server.Get(rest + "/users", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.users(token(request)));
    });
    server.Get(rest + R"(/users/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.user(token(request), match(request)));
    });
    server.Get(rest + "/contacts", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.contacts(token(request)));
    });
    server.Post(rest + "/contacts", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.addContact(token(request), body(request)));
    });
    server.Delete(rest + R"(/contacts/([^/]+))",
                  [&store](const httplib::Request &request, httplib::Response &response) {
                      send(response, store.deleteContact(token(request), match(request)));
                  });
    server.Get(rest + "/meetings", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.meetings(token(request)));
    });
    server.Post(rest + "/meetings", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.addMeeting(token(request), body(request)));
    });
    server.Put(rest + R"(/meetings/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.editMeeting(token(request), match(request), body(request)));
    });
    server.Delete(rest + R"(/meetings/([^/]+))",
                  [&store](const httplib::Request &request, httplib::Response &response) {
                      send(response, store.deleteMeeting(token(request), match(request)));
                  });
    server.Put(rest + R"(/meetings/([^/]+)/control/terminate)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   send(response, store.terminateMeeting(token(request), match(request)));
               });
    server.Get(rest + R"(/meetings/([^/]+)/simpleparticipants)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   send(response, store.participants(token(request), match(request)));
               });
    server.Get(rest + "/acsToken", [&store](const httplib::Request &request, httplib::Response &response) {
        // The whiteboard is served where the client reached this server,
        // through the front from other machines too.
        const QString host = hostOf(request);
        send(response, store.acsToken(token(request), param(request, "confNumericId"), param(request, "deviceId"),
                                      host.isEmpty() ? QStringLiteral("127.0.0.1") : host));
    });

    server.Get(R"(/userFiles/avatar/([0-9]{1,9})\.jpg)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   const QByteArray image = store.avatar(match(request).toInt());
                   if (image.isEmpty()) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(image.toStdString(), "image/jpeg");
               });

    const std::string engine = "/api/engine/v1";
    server.Get(engine + "/features",
               [&store](const httplib::Request &, httplib::Response &response) { send(response, store.features()); });
    server.Post(engine + "/login",
                [this](const httplib::Request &request, httplib::Response &response) { signIn(request, response); });
    server.Get(engine + "/user", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.refreshUser(token(request)));
    });
    server.Put(engine + "/user/displayName", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.changeDisplayName(token(request), body(request)));
    });
    server.Post(engine + "/ring", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.ring(body(request)));
    });
    server.Get(engine + "/incoming", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.takeIncoming(token(request)));
    });
    server.Get(engine + "/passwordPolicy", [&store](const httplib::Request &, httplib::Response &response) {
        send(response, store.passwordPolicy());
    });
    server.Post(engine + "/password", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.changePassword(token(request), body(request)));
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
        send(response, store.uploadAvatar(token(request), body(request)));
    });
    server.Post(engine + "/feedback", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.uploadFeedback(token(request), param(request, "contact"), param(request, "description"),
                                            body(request), QString::fromStdString(clientAddress(request))));
    });
    server.Get(engine + R"(/meetings/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        send(response, store.meetingInfo(match(request)));
    });
    server.Get(engine + R"(/meetings/([^/]+)/state)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   send(response, store.meetingState(match(request), param(request, "participantId")));
               });
    server.Post(engine + R"(/meetings/([^/]+)/password)",
                [this](const httplib::Request &request, httplib::Response &response) {
                    send(response, checkMeetingPassword(request, [&] {
                             return m_store.checkMeetingPassword(match(request), body(request));
                         }));
                });
    server.Get(engine + R"(/meetings/([^/]+)/participants)", [&store](const httplib::Request &request,
                                                                      httplib::Response &response) {
        send(response, store.meetingParticipants(match(request), token(request), param(request, "participantId")));
    });
    server.Post(engine + R"(/meetings/([^/]+)/join)",
                [this](const httplib::Request &request, httplib::Response &response) { join(request, response); });
    server.Post(engine + R"(/meetings/([^/]+)/leave)",
                [&store](const httplib::Request &request, httplib::Response &response) {
                    send(response, store.leaveMeeting(match(request), body(request)));
                });

    CAcsRoutes::install(server, store, *m_whiteboards, [this] { return isStopping(); });
    CUpgradeRoutes::install(
        server, store, [](httplib::Response &response, const CResult &result) { send(response, result); },
        [this](const httplib::Request &request) { return cameThroughFront(request); });
    // Last: its pattern takes any one-word path, after the routes above had theirs.
    CPortalRoutes::install(server, store);
}

} // namespace confserver
