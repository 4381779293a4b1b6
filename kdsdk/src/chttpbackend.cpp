#include "chttpbackend.h"

#include <algorithm>
#include <cmath>

#include <netdb.h>
#include <sys/socket.h>

#include <httplib.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include "cjsontext.h"
#include "creplybounds.h"
#include "cserverconnection.h"
#include "helpers/chttpstatus.h"
#include "helpers/ctrustedauthorities.h"

namespace kd {
namespace sdk {

namespace {

const char kApi[] = "/api/engine/v1";
const char kJson[] = "application/json;charset=UTF-8";
const size_t kUploadChunk = 64 * 1024;
// A request with a larger body (a feedback archive, a picture, a probe of
// the upload) is a long upload: it goes on a connection of its own.
const uint64_t kTurnBodyBytes = 64 * 1024;

// What an answer may be at the most, head included, by route: far above what
// the server sends (a meeting of 500 participants lists about 130 KB, a probe
// 128 KiB, a picture 400 x 400 pixels), far below what would hurt.
const uint64_t kRecordReplyBytes = 256 * 1024;
const uint64_t kParticipantsReplyBytes = 4 * 1024 * 1024;
const uint64_t kProbeReplyBytes = 1024 * 1024;
const uint64_t kPictureReplyBytes = 8 * 1024 * 1024;

uint64_t replyBound(const std::string &target)
{
    const std::string path = target.substr(0, target.find('?'));
    const auto endsWith = [&path](const std::string &end) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith("/participants") || endsWith("/join")) {
        return kParticipantsReplyBytes;
    }
    if (endsWith("/avatar")) {
        return kPictureReplyBytes;
    }
    if (endsWith("/ping")) {
        return kProbeReplyBytes;
    }
    return kRecordReplyBytes;
}

// Whether a host name (or address) resolves at all; a refused connection to
// a name that does not is the user's typing or name service, not the server.
bool resolves(const std::string &host)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found) {
        freeaddrinfo(found);
    }
    return rc == 0;
}

// Why a certificate did not verify, in words a user can pass on.
std::string certificateProblem(long verifyResult, const std::string &host)
{
    if (verifyResult != X509_V_OK) {
        return X509_verify_cert_error_string(verifyResult);
    }
    // The chain was good, but it was issued for another name.
    return "it was not issued for " + host;
}

COutcome transportOutcome(httplib::Error error, const std::string &host, long verifyResult)
{
    switch (error) {
    case httplib::Error::SSLServerVerification:
        return COutcome::untrusted(certificateProblem(verifyResult, host));
    case httplib::Error::SSLLoadingCerts:
        return COutcome::untrusted("the trusted certificates could not be loaded");
    case httplib::Error::Connection:
        if (!resolves(host)) {
            return COutcome::unresolved(host);
        }
        return COutcome::unreachable("connection refused");
    case httplib::Error::ConnectionTimeout:
        return COutcome::unreachable("connection timed out");
    case httplib::Error::Read:
    case httplib::Error::Write:
        return COutcome::unanswered("no answer, or the connection was cut");
    case httplib::Error::SSLConnection:
        return COutcome::notSecure();
    default:
        return COutcome::unreachable(httplib::to_string(error));
    }
}

std::string encoded(const std::string &value)
{
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

std::string withToken(const std::string &path, const std::string &token)
{
    return path + "?token=" + encoded(token);
}

std::string text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

// Those of a participant list who are not this client: the server marks
// the entry of the participant id it was asked with.
CRemotePeople othersIn(const QJsonArray &participants)
{
    CRemotePeople others;
    for (const QJsonValue &value : participants) {
        const QJsonObject participant = value.toObject();
        const std::string name = text(participant, "name");
        if (!name.empty() && !participant.value(QLatin1String("self")).toBool()) {
            others.add(name);
        }
    }
    return others;
}

} // namespace

std::chrono::milliseconds CHttpBackend::defaultTimeout()
{
    bool valid = false;
    const int configured = qEnvironmentVariableIntValue("KDSDK_HTTP_TIMEOUT_MS", &valid);
    return std::chrono::milliseconds(valid && configured > 0 ? configured : 10000);
}

uint64_t CHttpBackend::defaultSlowestUpload()
{
    // 16 KiB a second (128 kbit/s): about the least a call's audio alone
    // needs. A link slower than that holds no call either, and a feedback
    // archive of a few megabytes still goes within a few minutes.
    bool valid = false;
    const int configured = qEnvironmentVariableIntValue("KDSDK_HTTP_SLOWEST_UPLOAD", &valid);
    return valid && configured > 0 ? uint64_t(configured) : 16 * 1024;
}

std::chrono::milliseconds CHttpBackend::defaultKeep()
{
    bool valid = false;
    const int configured = qEnvironmentVariableIntValue("KDSDK_HTTP_KEEP_MS", &valid);
    return std::chrono::milliseconds(valid && configured >= 0 ? configured : 4000);
}

CHttpBackend::CHttpBackend(std::chrono::milliseconds timeout, uint64_t slowestUpload, std::chrono::milliseconds keep)
    : m_timeout(timeout), m_slowestUpload(std::max<uint64_t>(slowestUpload, 1)), m_keep(keep)
{
}

CHttpBackend::~CHttpBackend()
{
    m_lines.clear();
}

// The system's authorities plus the configured root certificate, the set
// the whole program trusts (CTrustedAuthorities), made once for the process;
// each client's TLS context takes a reference of its own and releases it
// when freed.
X509_STORE *CHttpBackend::trustStore(const std::string &rootCaPath)
{
    X509_STORE *store =
        kd_app::helpers::CTrustedAuthorities::store(QFile::decodeName(QByteArray::fromStdString(rootCaPath)));
    if (store) {
        X509_STORE_up_ref(store);
    }
    return store;
}

void CHttpBackend::setTransport(bool secure, const std::string &rootCaPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_secure = secure;
    m_rootCaPath = rootCaPath;
}

void CHttpBackend::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    // Through the bounds, not the client's own stop(): that closes the
    // socket under a client that may still write, and a write into a
    // closed socket raises a signal that ends the program.
    for (CServerConnection *connection : m_inFlight) {
        connection->cut();
    }
}

CHttpBackend::CEndpoint CHttpBackend::endpointFor(const std::string &server, unsigned port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CEndpoint endpoint;
    endpoint.host = server;
    endpoint.secure = m_secure;
    endpoint.port = port ? port : (m_secure ? 443 : 80);
    endpoint.rootCaPath = m_rootCaPath;
    return endpoint;
}

bool CHttpBackend::sessionEndpoint(CEndpoint *endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *endpoint = m_session;
    return m_hasSession;
}

bool CHttpBackend::accountEndpoint(CEndpoint *endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *endpoint = m_tokenIssuer;
    return !m_token.empty();
}

std::string CHttpBackend::tokenFor(const CEndpoint &endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool issuer = QString::fromStdString(endpoint.host)
                                .compare(QString::fromStdString(m_tokenIssuer.host), Qt::CaseInsensitive) == 0 &&
                        endpoint.port == m_tokenIssuer.port && endpoint.secure == m_tokenIssuer.secure;
    return issuer ? m_token : std::string();
}

std::chrono::milliseconds CHttpBackend::limitFor(std::chrono::milliseconds timeout) const
{
    return timeout.count() > 0 ? timeout : m_timeout;
}

std::chrono::milliseconds CHttpBackend::sendLimitFor(std::chrono::milliseconds limit, uint64_t bodyBytes) const
{
    return limit + std::chrono::milliseconds(bodyBytes * 1000 / m_slowestUpload);
}

std::shared_ptr<CHttpBackend::CLine> CHttpBackend::lineFor(const CEndpoint &endpoint) const
{
    const std::string key = (endpoint.secure ? "https://" : "http://") +
                            QString::fromStdString(endpoint.host).toLower().toStdString() + ':' +
                            std::to_string(endpoint.port) + '|' + endpoint.rootCaPath;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<CLine> &line = m_lines[key];
    if (!line) {
        line = std::make_shared<CLine>();
    }
    return line;
}

std::unique_ptr<CServerConnection> CHttpBackend::makeConnection(const CEndpoint &endpoint,
                                                                std::chrono::milliseconds keep) const
{
    X509_STORE *trust = endpoint.secure ? trustStore(endpoint.rootCaPath) : nullptr;
    return std::make_unique<CServerConnection>(endpoint.host, endpoint.port, endpoint.secure, trust, keep);
}

namespace {

// Reads a finished exchange: a transport failure, the server's refusal, a
// status that is not success, or the body (parsed when JSON is expected).
// An answer that is not the engine API's comes from some other web server.
template <typename Reply> void readResult(const httplib::Result &result, bool expectJson, Reply &reply)
{
    reply.status = result->status;
    reply.body = result->body;
    QJsonParseError error;
    reply.json = CJsonText::parse(QByteArray::fromStdString(result->body), &error);
    const bool isJson = error.error == QJsonParseError::NoError;
    const QJsonObject object = reply.json.object();
    const QJsonValue serverCode = object.value(QLatin1String("errorCode"));
    if (isJson && reply.json.isObject() && jsonInt(serverCode) != 0) {
        reply.outcome =
            COutcome::refused(jsonInt(serverCode), object.value(QLatin1String("errorInfo")).toString().toStdString(),
                              jsonInt(object.value(QLatin1String("retryAfter"))));
        return;
    }
    const std::string status = "HTTP " + std::to_string(result->status);
    if (kd_app::helpers::CHttpStatus::isGatewayFailure(result->status)) {
        // A proxy in front of the server speaks for it only to say that it
        // could not reach it: the server itself did not answer.
        reply.outcome = COutcome::unanswered("a gateway answered " + status + " for the server behind it");
        return;
    }
    if (result->status == 404) {
        reply.outcome = COutcome::invalidServer(status);
        return;
    }
    if (result->status < 200 || result->status >= 300) {
        reply.outcome = COutcome::failed("the server answered " + status);
        return;
    }
    if (expectJson && !isJson) {
        reply.outcome = COutcome::invalidServer("the answer is not JSON");
    }
}

// Whether the answer's body runs to the connection's close (no length, not
// chunked), as the client reads it.
bool endsWithTheClose(const httplib::Response &response)
{
    if (response.status == 204 || response.has_header("Content-Length")) {
        return false;
    }
    return QString::fromStdString(response.get_header_value("Transfer-Encoding"))
               .compare(QLatin1String("chunked"), Qt::CaseInsensitive) != 0;
}

// Whatever an exchange comes to, its connection then waits for the next one
// or closes.
struct CExchangeEnd
{
    CServerConnection &connection;
    ~CExchangeEnd() { connection.finish(); }
};

} // namespace

CHttpBackend::CReply CHttpBackend::exchange(const CEndpoint &endpoint, const std::string &target, bool expectJson,
                                            const Send &send, Repeat repeat, std::chrono::milliseconds timeout,
                                            uint64_t bodyBytes) const
{
    if (bodyBytes > kTurnBodyBytes) {
        const std::unique_ptr<CServerConnection> own = makeConnection(endpoint, std::chrono::milliseconds(0));
        return exchangeOn(*own, endpoint, target, expectJson, send, repeat, timeout, bodyBytes);
    }
    const std::shared_ptr<CLine> line = lineFor(endpoint);
    const std::lock_guard<std::mutex> turn(line->turn);
    if (!line->connection) {
        line->connection = makeConnection(endpoint, m_keep);
    }
    return exchangeOn(*line->connection, endpoint, target, expectJson, send, repeat, timeout, bodyBytes);
}

CHttpBackend::CReply CHttpBackend::exchangeOn(CServerConnection &connection, const CEndpoint &endpoint,
                                              const std::string &target, bool expectJson, const Send &send,
                                              Repeat repeat, std::chrono::milliseconds timeout,
                                              uint64_t bodyBytes) const
{
    CReply reply;
    CServerConnection::Limits limits;
    limits.maxBytes = replyBound(target);
    limits.limit = limitFor(timeout);
    limits.sendLimit = sendLimitFor(limits.limit, bodyBytes);
    const std::chrono::milliseconds limit = limits.limit;
    const std::chrono::milliseconds sendLimit = limits.sendLimit;
    const CExchangeEnd finished{connection};
    httplib::Result result(nullptr, httplib::Error::Unknown);
    auto started = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_aborted) {
                reply.outcome = COutcome::unreachable("the engine is shutting down");
                return reply;
            }
            m_inFlight.insert(&connection);
        }
        httplib::ClientImpl &client = connection.begin(limits);
        started = std::chrono::steady_clock::now();
        result = send(client);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inFlight.erase(&connection);
            // Cut short by abort(): what came of an answer without a length
            // reads as whole, and nobody waits for it any more.
            if (m_aborted) {
                reply.outcome = COutcome::unreachable("the engine is shutting down");
                return reply;
            }
        }
        // A server may close a connection it kept just as the next request
        // goes out, and then it read none of it; but it may as well have
        // taken the request and failed before its answer, and the client
        // cannot tell the two apart. So only a request that changes nothing
        // goes once more, on a new connection; once the server has said
        // anything, the request stays sent.
        const bool cut = !result && (result.error() == httplib::Error::Read || result.error() == httplib::Error::Write);
        if (repeat == Repeat::Never || !cut || !connection.closedUnanswered()) {
            break;
        }
        connection.finish();
    }
    // A server past its bounds gets nothing of what it sent read, whatever
    // the client made of the cut (an answer without a length ends with the
    // connection, and reads as whole).
    switch (connection.breach()) {
    case CReplyBounds::Breach::Size:
        reply.outcome =
            COutcome::invalidServer("the answer is larger than " + std::to_string(replyBound(target)) + " bytes");
        return reply;
    case CReplyBounds::Breach::Time:
        reply.outcome = COutcome::unanswered("the answer did not end within " + std::to_string(limit.count()) +
                                             " ms of the request");
        return reply;
    case CReplyBounds::Breach::Sending:
        // The connection was reset: the server has not all of it, and keeps none.
        reply.outcome =
            COutcome::unreachable("the server did not take the request within " + std::to_string(sendLimit.count()) +
                                  " ms, or took none of it for " + std::to_string(limit.count()) + " ms");
        return reply;
    case CReplyBounds::Breach::Broken:
        // The client takes the end of the connection for the end of such an
        // answer, and had nothing else to go by; an answer whose length it
        // knew was read whole or failed on its own.
        if (result && endsWithTheClose(*result)) {
            reply.outcome = transportOutcome(httplib::Error::Read, endpoint.host, 0);
            return reply;
        }
        break;
    case CReplyBounds::Breach::None:
        break;
    }
    if (!result) {
        reply.outcome = transportOutcome(result.error(), endpoint.host, connection.verifyResult());
        // A TLS server given plain HTTP closes the connection at once without
        // a word (or with a TLS alert that reads as nonsense): asked the way
        // it speaks, it tells the user which setting is wrong. A server that
        // let the time run out is not asked again, nor one that began an
        // HTTP answer: it speaks HTTP on that port, whatever cut it off.
        const bool cut = result.error() == httplib::Error::Read || result.error() == httplib::Error::Write;
        const bool early = std::chrono::steady_clock::now() - started < limit;
        if (!endpoint.secure && cut && early && !connection.answeredInHttp() && answersOverTls(endpoint, timeout)) {
            reply.outcome = COutcome::secureOnly();
        }
        return reply;
    }
    readResult(result, expectJson, reply);
    // A TLS server behind a front (nginx) is answered for by the front: plain
    // HTTP on its port gets a page of its own, 400, not the engine API's
    // refusal. Asked over TLS, the same port tells the user which setting is
    // wrong, as the server on its own would.
    const bool apiRefusal = reply.outcome.errorType() == KD_ERROR_TYPE_SERVER;
    if (!endpoint.secure && reply.status == 400 && !apiRefusal && answersOverTls(endpoint, timeout)) {
        reply.outcome = COutcome::secureOnly();
    }
    return reply;
}

bool CHttpBackend::answersOverTls(const CEndpoint &plain, std::chrono::milliseconds timeout) const
{
    CEndpoint secure = plain;
    secure.secure = true;
    const std::string path = std::string(kApi) + "/ping";
    const CReply probe = exchange(
        secure, path, false, [&path](httplib::ClientImpl &client) { return client.Get(path); }, Repeat::Once, timeout);
    // A handshake that got as far as a certificate, trusted or not, was made
    // with a TLS server; no handshake, or no connection, tells nothing.
    const int result = probe.outcome.result();
    return result != KD_ERR_SERVER_UNREACHABLE && result != KD_ERR_NAME_NOT_RESOLVED;
}

CHttpBackend::CReply CHttpBackend::get(const CEndpoint &endpoint, const std::string &path, bool expectJson) const
{
    return exchange(
        endpoint, path, expectJson, [&path](httplib::ClientImpl &client) { return client.Get(path); }, Repeat::Once);
}

CHttpBackend::CReply CHttpBackend::post(const CEndpoint &endpoint, const std::string &path, const std::string &body,
                                        const std::string &contentType, const SentCallback &sent) const
{
    if (!sent) {
        return exchange(
            endpoint, path, true,
            [&](httplib::ClientImpl &client) { return client.Post(path, body, contentType.c_str()); }, Repeat::Never,
            {}, body.size());
    }
    const uint64_t total = body.size();
    auto provider = [&body, &sent, total](size_t offset, size_t length, httplib::DataSink &sink) {
        const size_t chunk = std::min(length, kUploadChunk);
        if (!sink.write(body.data() + offset, chunk)) {
            return false;
        }
        sent(offset + chunk, total);
        return true;
    };
    return exchange(
        endpoint, path, true,
        [&](httplib::ClientImpl &client) { return client.Post(path, body.size(), provider, contentType.c_str()); },
        Repeat::Never, {}, body.size());
}

COutcome CHttpBackend::ping(const std::string &host, unsigned port, size_t upload, size_t download,
                            std::chrono::milliseconds limit)
{
    const CEndpoint endpoint = endpointFor(host, port);
    const std::string path = std::string(kApi) + "/ping";
    if (upload > 0) {
        const std::string bytes(upload, 'p');
        return exchange(
                   endpoint, path, true,
                   [&](httplib::ClientImpl &client) { return client.Post(path, bytes, "application/octet-stream"); },
                   Repeat::Never, limit)
            .outcome;
    }
    const std::string target = download > 0 ? path + "?size=" + std::to_string(download) : path;
    return exchange(
               endpoint, target, download == 0, [&target](httplib::ClientImpl &client) { return client.Get(target); },
               Repeat::Once, limit)
        .outcome;
}

COutcome CHttpBackend::registerSip(const std::string &host, unsigned port, const std::string &username,
                                   const std::string &password, const std::string &displayName,
                                   const std::string &protocol)
{
    QJsonObject body;
    body[QLatin1String("username")] = QString::fromStdString(username);
    body[QLatin1String("password")] = QString::fromStdString(password);
    body[QLatin1String("displayName")] = QString::fromStdString(displayName);
    body[QLatin1String("protocol")] = QString::fromStdString(protocol);
    return post(endpointFor(host, port), std::string(kApi) + "/sip/register",
                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson)
        .outcome;
}

void CHttpBackend::unregisterSip(const std::string &host, unsigned port, const std::string &username)
{
    QJsonObject body;
    body[QLatin1String("username")] = QString::fromStdString(username);
    post(endpointFor(host, port), std::string(kApi) + "/sip/unregister",
         QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson);
}

COutcome CHttpBackend::getFeature(const std::string &server, unsigned port, kd::engine::AVFeature &feature)
{
    if (server.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    const CEndpoint endpoint = endpointFor(server, port);
    const CReply reply = get(endpoint, std::string(kApi) + "/features");
    if (!reply.outcome.ok()) {
        // A web server without our engine API has no feature record
        // (KD_ERR_NO_FEATURE_RECORD); one that fails or refuses is an error.
        return reply.outcome;
    }
    const QJsonObject features = reply.json.object();
    feature.appServerType = text(features, "appServerType");
    feature.version = text(features, "apiVersion");
    feature.apiEnabled = true;
    feature.passwordEncryptionWithAES = false;
    feature.enableChangePassword = features.value(QLatin1String("enableChangePassword")).toBool(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session = endpoint;
    m_hasSession = true;
    m_appServerType = feature.appServerType;
    m_urlSuffixForPC = text(features, "urlSuffixForPC");
    return KD_OK;
}

void CHttpBackend::fillUser(const QJsonObject &reply, kd::engine::KDUserInfo &user) const
{
    const QJsonObject account = reply.value(QLatin1String("user")).toObject();
    user = kd::engine::KDUserInfo();
    user.userId = jsonUnsigned(account.value(QLatin1String("id")));
    user.username = text(account, "name");
    user.displayName = text(account, "displayName");
    if (user.displayName.empty()) {
        user.displayName = user.username;
    }
    user.org = text(account, "companyShortName");
    user.dept = text(account, "dept");
    user.email = text(account, "email");
    user.cellphone = text(account, "cellphone");
    user.telephone = text(account, "telephone");
    user.callNumber = text(account, "callNumber");
    user.vmr = text(account, "vmr");
    user.sipUserName = text(account, "sipUserName");
    user.deviceId = jsonUnsigned(account.value(QLatin1String("endpointId")));
    const bool changedByUser = account.value(QLatin1String("passwordModifiedByUser")).toBool(true);
    user.everChangedPasswd = changedByUser;
    user.passwordChangeRequired = !changedByUser;
    user.token = text(reply, "token");
    user.serverTime = uint64_t(QDateTime::currentMSecsSinceEpoch());
    user.p2pCall = true;
    user.appServerType = m_appServerType;
    user.urlSuffixForPC = m_urlSuffixForPC;
}

void CHttpBackend::fetchPolicy(const CEndpoint &endpoint)
{
    const CReply reply = get(endpoint, std::string(kApi) + "/passwordPolicy");
    if (!reply.outcome.ok()) {
        return;
    }
    const QJsonObject rules = reply.json.object();
    kd::engine::KDPasswordPolicy policy;
    policy.minLength = jsonInt(rules.value(QLatin1String("minLength")));
    policy.maxLength = jsonInt(rules.value(QLatin1String("maxLength")));
    policy.typeCount = jsonInt(rules.value(QLatin1String("charTypes")));
    policy.specialChars = text(rules, "specialChars");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_policy = policy;
    m_policyKnown = true;
}

COutcome CHttpBackend::signIn(const std::string &server, unsigned port, const std::string &username,
                              const std::string &password, kd::engine::KDUserInfo &user)
{
    if (server.empty() || username.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    const CEndpoint endpoint = endpointFor(server, port);
    QJsonObject body;
    body[QLatin1String("account")] = QString::fromStdString(username);
    body[QLatin1String("password")] = QString::fromStdString(password);
    const CReply reply = post(endpoint, std::string(kApi) + "/login",
                              QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson);
    if (!reply.outcome.ok()) {
        return reply.outcome;
    }
    const QJsonObject answer = reply.json.object();
    if (text(answer, "token").empty()) {
        return COutcome::invalidServer("the sign-in answer has no token");
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session = endpoint;
        m_hasSession = true;
        fillUser(answer, user);
        m_token = user.token;
        m_tokenIssuer = endpoint;
    }
    // Read once here, so checking a new password later needs no round trip.
    fetchPolicy(endpoint);
    return KD_OK;
}

int CHttpBackend::refreshUser(const std::string &token, kd::engine::KDUserInfo &user)
{
    CEndpoint endpoint;
    if (!accountEndpoint(&endpoint)) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    const CReply reply = get(endpoint, withToken(std::string(kApi) + "/user", token));
    if (!reply.outcome.ok()) {
        return reply.outcome.result();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    fillUser(reply.json.object(), user);
    m_token = user.token;
    return KD_OK;
}

void CHttpBackend::signOut(const std::string &token)
{
    // The server keeps no session beyond the token; forgetting it is enough.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_token == token) {
        m_token.clear();
    }
}

kd::engine::KDPasswordPolicy CHttpBackend::passwordPolicy()
{
    CEndpoint endpoint;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_policyKnown) {
            return m_policy;
        }
        known = m_hasSession;
        endpoint = m_session;
    }
    if (known) {
        fetchPolicy(endpoint);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_policyKnown) {
        return m_policy;
    }
    // No server to ask: the rules the server applies unless told otherwise.
    kd::engine::KDPasswordPolicy fallback;
    fallback.minLength = 8;
    fallback.maxLength = 32;
    fallback.typeCount = 2;
    fallback.specialChars = "~!@#$%^&*()_+-=.,?";
    return fallback;
}

COutcome CHttpBackend::changePassword(const std::string &token, const std::string &oldPassword,
                                      const std::string &newPassword)
{
    CEndpoint endpoint;
    if (!accountEndpoint(&endpoint)) {
        return COutcome(KD_ERR_NOT_SIGNED_IN);
    }
    QJsonObject body;
    body[QLatin1String("oldPassword")] = QString::fromStdString(oldPassword);
    body[QLatin1String("newPassword")] = QString::fromStdString(newPassword);
    return post(endpoint, withToken(std::string(kApi) + "/password", token),
                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson)
        .outcome;
}

int CHttpBackend::changeDisplayName(const std::string &token, const std::string &displayName)
{
    CEndpoint endpoint;
    if (!accountEndpoint(&endpoint)) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    QJsonObject body;
    body[QLatin1String("displayName")] = QString::fromStdString(displayName);
    const std::string path = withToken(std::string(kApi) + "/user/displayName", token);
    const std::string json = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    const COutcome outcome =
        exchange(
            endpoint, path, true, [&](httplib::ClientImpl &client) { return client.Put(path, json, kJson); },
            Repeat::Never)
            .outcome;
    // The client must learn whether the server took the name after all.
    return outcome.mayHaveArrived() ? int(KD_ERR_NO_ANSWER) : outcome.result();
}

bool CHttpBackend::meetingRoundTrip(const std::string &number, int &milliseconds)
{
    CEndpoint endpoint;
    if (!sessionEndpoint(&endpoint)) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const CReply reply = get(endpoint, std::string(kApi) + "/meetings/" + encoded(number));
    const auto spent = std::chrono::steady_clock::now() - start;
    milliseconds = reply.outcome.ok() ? int(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()) : -1;
    return true;
}

COutcome CHttpBackend::takeIncomingCall(kd::engine::KDCallInfo &call)
{
    CEndpoint endpoint;
    if (!sessionEndpoint(&endpoint)) {
        return COutcome();
    }
    const CReply reply = get(endpoint, withToken(std::string(kApi) + "/incoming", tokenFor(endpoint)));
    if (!reply.outcome.ok()) {
        return reply.outcome;
    }
    const QJsonObject incoming = reply.json.object().value(QLatin1String("incoming")).toObject();
    call.peer = text(incoming, "from");
    call.conference_number = text(incoming, "number");
    call.isAudioOnly = incoming.value(QLatin1String("audioOnly")).toBool();
    if (!call.peer.empty()) {
        rememberMeeting(endpoint, call.conference_number);
    }
    return COutcome();
}

CHttpBackend::CMeetingState CHttpBackend::meetingState(const CEndpoint &endpoint, const std::string &number,
                                                       int64_t participantId) const
{
    std::string path = std::string(kApi) + "/meetings/" + encoded(number) + "/state";
    if (participantId > 0) {
        path += "?participantId=" + std::to_string(participantId);
    }
    const CReply reply = get(endpoint, path);
    if (reply.outcome.ok()) {
        return reply.json.object().value(QLatin1String("ended")).toBool() ? CMeetingState::Ended
                                                                          : CMeetingState::Running;
    }
    if (reply.outcome.errorType() != KD_ERROR_TYPE_SERVER) {
        return CMeetingState::CannotSay;
    }
    switch (reply.outcome.errorCode()) {
    case KD_SERVER_ERROR_MEETING_ENDED:
        return CMeetingState::Ended;
    case KD_SERVER_ERROR_MEETING_UNAVAILABLE:
    case KD_SERVER_ERROR_MEETING_MISSING:
        return CMeetingState::Unknown;
    default:
        return CMeetingState::CannotSay;
    }
}

bool CHttpBackend::joinedEndpoint(int64_t participantId, CEndpoint *endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_joined.find(participantId);
    if (found == m_joined.end()) {
        return false;
    }
    *endpoint = found->second;
    return true;
}

bool CHttpBackend::meetingEnded(const KDMeetingInfo &meeting)
{
    CEndpoint endpoint;
    if (!joinedEndpoint(meeting.participantId, &endpoint)) {
        return false;
    }
    // With the participant id the server keeps the call listed: a call that
    // stops asking leaves the meeting there, as a dropped one would. A
    // meeting the server no longer has at all (it was restarted without it)
    // is over for the call in it.
    const CMeetingState state = meetingState(endpoint, meeting.number, meeting.participantId);
    return state == CMeetingState::Ended || state == CMeetingState::Unknown;
}

bool CHttpBackend::meetingParticipants(const KDMeetingInfo &meeting, CRemotePeople &others)
{
    CEndpoint endpoint;
    if (!joinedEndpoint(meeting.participantId, &endpoint)) {
        return false;
    }
    // The participant id is what lets a guest, or anyone in a meeting with a
    // password, read the list; it also marks this client's own entry.
    const CReply reply = get(endpoint, std::string(kApi) + "/meetings/" + encoded(meeting.number) +
                                           "/participants?participantId=" + std::to_string(meeting.participantId));
    if (!reply.outcome.ok() || !reply.json.isArray()) {
        return false;
    }
    others = othersIn(reply.json.array());
    return true;
}

bool CHttpBackend::rungMeetingEnded(const std::string &number)
{
    CEndpoint endpoint;
    return sessionEndpoint(&endpoint) && meetingState(endpoint, number) == CMeetingState::Ended;
}

std::string CHttpBackend::meetingPlace(const CEndpoint &endpoint, const std::string &number)
{
    return QString::fromStdString(endpoint.host).toLower().toStdString() + ":" + std::to_string(endpoint.port) + "/" +
           number;
}

void CHttpBackend::rememberMeeting(const CEndpoint &endpoint, const std::string &number)
{
    const std::string place = meetingPlace(endpoint, number);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_knownMeetings.erase(std::remove(m_knownMeetings.begin(), m_knownMeetings.end(), place), m_knownMeetings.end());
    m_knownMeetings.push_back(place);
    while (m_knownMeetings.size() > kKnownMeetingsKept) {
        m_knownMeetings.pop_front();
    }
}

bool CHttpBackend::isKnownMeeting(const CEndpoint &endpoint, const std::string &number) const
{
    const std::string place = meetingPlace(endpoint, number);
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_knownMeetings.begin(), m_knownMeetings.end(), place) != m_knownMeetings.end();
}

COutcome CHttpBackend::joinRefusal(const CEndpoint &endpoint, const std::string &number, const COutcome &refusal) const
{
    if (refusal.errorType() != KD_ERROR_TYPE_SERVER) {
        return refusal;
    }
    if (refusal.errorCode() == KD_SERVER_ERROR_MEETING_ENDED) {
        return COutcome::meetingEnded();
    }
    // A server may answer a meeting that ended as it answers a number it
    // never had. This client knows the number was a meeting there, so the
    // server's word that it is over tells the user what happened; otherwise
    // the user reads the server's own words.
    const bool missing = refusal.errorCode() == KD_SERVER_ERROR_MEETING_UNAVAILABLE;
    if (missing && isKnownMeeting(endpoint, number) && meetingState(endpoint, number) == CMeetingState::Ended) {
        return COutcome::meetingEnded();
    }
    return refusal;
}

COutcome CHttpBackend::joinMeeting(const std::string &number, const std::string &password, const std::string &server,
                                   const KDJoinRequest &who, KDMeetingInfo &meeting)
{
    CEndpoint endpoint;
    const bool known = sessionEndpoint(&endpoint);
    if (!server.empty()) {
        // A guest names the server in the dial string; a signed-in user's
        // own server keeps the port and security it was reached with.
        const QUrl url(QString::fromStdString("//" + server));
        const std::string host = url.host().toStdString();
        const unsigned port = unsigned(std::max(0, url.port(0)));
        if (host.empty()) {
            return KD_ERR_INVALID_ARGUMENT;
        }
        if (!known || endpoint.host != host || (port != 0 && port != endpoint.port)) {
            endpoint = endpointFor(host, port);
        }
    } else if (!known) {
        return KD_ERR_SERVER_UNREACHABLE;
    }
    const std::string base = std::string(kApi) + "/meetings/" + encoded(number);
    // A guest, or a meeting on another server, goes without a token.
    const std::string token = tokenFor(endpoint);
    const auto signedIn = [&token](const std::string &path) { return token.empty() ? path : withToken(path, token); };
    const CReply info = get(endpoint, base);
    if (!info.outcome.ok()) {
        return joinRefusal(endpoint, number, info.outcome);
    }
    QJsonObject details = info.json.object();
    const int waitQueue = std::max(0, details.value(QLatin1String("waitQueue")).toInt());
    if (details.value(QLatin1String("passwordRequired")).toBool()) {
        if (password.empty()) {
            // The server has said so already; asking it again without one would not help.
            return COutcome::refused(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED, "The meeting password is required");
        }
        QJsonObject body;
        body[QLatin1String("password")] = QString::fromStdString(password);
        // Signed in, the server tells a member of the meeting from those guessing its password.
        const CReply checked = post(endpoint, signedIn(base + "/password"),
                                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson);
        if (!checked.outcome.ok()) {
            return joinRefusal(endpoint, number, checked.outcome);
        }
        // A protected meeting tells its name only to those who know the password.
        details = checked.json.object();
    }
    meeting = KDMeetingInfo();
    meeting.number = number;
    meeting.waitQueue = waitQueue;
    meeting.name = text(details, "name");
    if (meeting.name.empty()) {
        meeting.name = number;
    }
    meeting.pointToPoint = details.value(QLatin1String("pointToPoint")).toBool();
    if (meeting.pointToPoint) {
        // A direct call to a person: there is no meeting to be listed in.
        return KD_OK;
    }
    QJsonObject request;
    request[QLatin1String("displayName")] = QString::fromStdString(who.displayName);
    request[QLatin1String("videoMode")] = who.video;
    request[QLatin1String("password")] = QString::fromStdString(password);
    const CReply joined = post(endpoint, signedIn(base + "/join"),
                               QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), kJson);
    if (!joined.outcome.ok()) {
        return joinRefusal(endpoint, number, joined.outcome);
    }
    rememberMeeting(endpoint, number);
    const QJsonObject entry = joined.json.object();
    // JSON numbers are doubles: an id that is not a whole number a double
    // holds exactly is the server's mistake, and counts as none.
    const double participantId = entry.value(QLatin1String("participantId")).toDouble();
    const bool wholeId = std::abs(participantId) <= 9007199254740992.0 && std::floor(participantId) == participantId;
    meeting.participantId = wholeId ? int64_t(participantId) : 0;
    meeting.controllable = entry.value(QLatin1String("controllable")).toBool();
    if (meeting.participantId != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_joined[meeting.participantId] = endpoint;
    }
    // The others in the meeting before this client: the server lists them
    // only to those in it, so they come with the join.
    meeting.participants = othersIn(entry.value(QLatin1String("participants")).toArray());
    return KD_OK;
}

void CHttpBackend::leaveMeeting(const KDMeetingInfo &meeting)
{
    CEndpoint endpoint;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_joined.find(meeting.participantId);
        if (found == m_joined.end()) {
            return;
        }
        endpoint = found->second;
        m_joined.erase(found);
    }
    QJsonObject request;
    request[QLatin1String("participantId")] = double(meeting.participantId);
    post(endpoint, std::string(kApi) + "/meetings/" + encoded(meeting.number) + "/leave",
         QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), kJson);
}

COutcome CHttpBackend::uploadUserImage(const std::string &token, const std::string &path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return KD_ERR_FILE;
    }
    const std::string bytes = file.readAll().toStdString();
    CEndpoint endpoint;
    if (!accountEndpoint(&endpoint)) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    return post(endpoint, withToken(std::string(kApi) + "/avatar", token), bytes, "application/octet-stream").outcome;
}

COutcome CHttpBackend::downloadUserImage(const std::string &token, std::string &imageBytes)
{
    CEndpoint endpoint;
    if (!accountEndpoint(&endpoint)) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    const CReply reply = get(endpoint, withToken(std::string(kApi) + "/avatar", token), false);
    if (!reply.outcome.ok()) {
        return reply.outcome;
    }
    if (reply.body.empty()) {
        return COutcome::failed("the server sent an empty picture");
    }
    imageBytes = reply.body;
    return KD_OK;
}

COutcome CHttpBackend::uploadFile(const CEndpoint &endpoint, const std::string &path, const std::string &token,
                                  const std::string &contact, const std::string &description, const SentCallback &sent)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return KD_ERR_FILE;
    }
    const std::string bytes = file.readAll().toStdString();
    // Without a sign-in the upload goes out anonymously: an empty token
    // would read as a wrong one.
    const std::string route = std::string(kApi) + "/feedback";
    const std::string target = (token.empty() ? route + "?" : withToken(route, token) + "&") +
                               "contact=" + encoded(contact) + "&description=" + encoded(description);
    return post(endpoint, target, bytes, "application/octet-stream", sent).outcome;
}

COutcome CHttpBackend::uploadFeedback(const std::vector<std::string> &files, const std::string &contact,
                                      const std::string &description, const std::string &address,
                                      const std::function<void(int)> &progress)
{
    if (files.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    CEndpoint endpoint;
    const bool known = sessionEndpoint(&endpoint);
    if (!address.empty()) {
        // Either a whole address ("https://host:port") or a host name, served
        // the way the signed-in server is.
        const bool explicitScheme = address.find("://") != std::string::npos;
        const QUrl url(QString::fromStdString(explicitScheme ? address : "//" + address));
        endpoint = endpointFor(url.host().toStdString(), unsigned(std::max(0, url.port(0))));
        if (explicitScheme) {
            endpoint.secure = url.scheme() == QLatin1String("https");
            endpoint.port = unsigned(url.port(endpoint.secure ? 443 : 80));
        }
    }
    // Another server, or the same one over another scheme, gets the archive
    // without the account: the token would reach a stranger, or the network
    // in clear text.
    const std::string token = tokenFor(endpoint);
    if (address.empty() && (!known || token.empty())) {
        // The signed-in server takes feedback from its users only.
        return KD_ERR_NOT_SIGNED_IN;
    }
    qint64 total = 0;
    for (const std::string &path : files) {
        const QFile file(QString::fromLocal8Bit(path.c_str()));
        if (!file.exists()) {
            return KD_ERR_FILE;
        }
        total += file.size();
    }
    progress(0);
    qint64 done = 0;
    int reported = 0;
    for (const std::string &path : files) {
        // 100 waits for the server's answer: sent is not yet received.
        const auto sent = [&](uint64_t current, uint64_t) {
            const int percent = total > 0 ? int((done + qint64(current)) * 99 / total) : 0;
            if (percent > reported) {
                reported = percent;
                progress(percent);
            }
        };
        const COutcome outcome = uploadFile(endpoint, path, token, contact, description, sent);
        if (!outcome.ok()) {
            return outcome;
        }
        done += QFile(QString::fromLocal8Bit(path.c_str())).size();
    }
    progress(100);
    return KD_OK;
}

} // namespace sdk
} // namespace kd
