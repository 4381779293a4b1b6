#include "cucmapimanager.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "app/cplatform.h"
#include "helpers/chttpstatus.h"
#include "helpers/clogformat.h"
#include "helpers/cnetworkline.h"
#include "helpers/creplylimit.h"
#include "kdprotocolcodes.h"
#include "models/clinguist.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace models {

using helpers::CLogFormat;
namespace errors = kd::protocol::errors;
namespace server = kd::protocol::server;

namespace {

const QString kApiPath = QStringLiteral("/api/rest/v2.0");
// A list this long leaves megabytes of parsed text behind: given back at once.
constexpr int kLargeListItems = 1000;

// Whether a TLS server listens where a plain HTTP request got the
// connection closed without an answer: a handshake that gets as far as a
// certificate, trusted or not, says so. Waits for at most timeoutMs.
bool answersOverTls(const QUrl &url, int timeoutMs)
{
    QSslSocket socket;
    socket.setSslConfiguration(CTrustedCertificates::sslConfiguration());
    bool tls = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&tls, &loop] {
        tls = true;
        loop.quit();
    });
    QObject::connect(&socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), &loop,
                     [&tls, &loop](const QList<QSslError> &) {
                         tls = true;
                         loop.quit();
                     });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(url.host(), quint16(url.port(80)));
    timer.start(timeoutMs);
    loop.exec();
    socket.abort();
    return tls;
}

} // namespace

CUCMApiManager *CUCMApiManager::getInstance()
{
    static CUCMApiManager instance;
    return &instance;
}

namespace {

using ReplySlot = void (CUCMApiManager::*)(QNetworkReply *);

} // namespace

CUCMApiManager::CUCMApiManager()
{
    connect(CLinguist::getInstance(), &CLinguist::sigLanguageChanged, this, &CUCMApiManager::slotOnLanguageChanged);
    slotOnLanguageChanged();
}

CUCMApiManager::~CUCMApiManager() = default;

void CUCMApiManager::send(Operation operation, const QByteArray &verb, const QUrl &url, const QByteArray &body)
{
    static const ReplySlot replySlots[OpCount] = {&CUCMApiManager::slot_ReplyFinished_users,
                                                  &CUCMApiManager::slot_ReplyFinished_user,
                                                  &CUCMApiManager::slot_ReplyFinished_contacts,
                                                  &CUCMApiManager::slot_ReplyFinished_contactPost,
                                                  &CUCMApiManager::slot_ReplyFinished_contactDelete,
                                                  &CUCMApiManager::slot_ReplyFinished_conferences,
                                                  &CUCMApiManager::slot_ReplyFinished_conferencePost,
                                                  &CUCMApiManager::slot_ReplyFinished_conferencePut,
                                                  &CUCMApiManager::slot_ReplyFinished_conferenceDelete,
                                                  &CUCMApiManager::slot_ReplyFinished_conferenceTerminate,
                                                  &CUCMApiManager::slot_ReplyFinished_participants};
    QNetworkRequest request(url);
    request.setSslConfiguration(CTrustedCertificates::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json;charset=UTF-8"));
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    }
    // The reply slot deletes the reply later; a window's own event loop (a
    // message box opened from a queued error) may run inside this wait and
    // carry that deletion out before this wait ends.
    QPointer<QNetworkReply> reply;
    // A timer of this wait alone: a second request of the same kind started
    // while this one waits must not stop or restart this wait's limit.
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const ReplySlot finished = replySlots[operation];
    const int answerMs = s_replyTimeoutMs;
    const auto start = [&](QNetworkAccessManager &manager) -> QNetworkReply * {
        if (verb == "GET") {
            reply = manager.get(request);
        } else if (verb == "DELETE") {
            reply = manager.deleteResource(request);
        } else {
            reply = manager.sendCustomRequest(request, verb, body);
        }
        // A handshake fails as well when no TLS server answers at all (a
        // plain HTTP one says "wrong version number"); only a certificate
        // that was seen and refused makes the connection unsafe.
        QNetworkReply *watched = reply.data();
        helpers::CReplyLimit::bound(watched, kMaxReplyBytes);
        CTrustedCertificates::checkServer(watched);
        connect(watched, &QNetworkReply::finished, this, [this, finished, watched] { (this->*finished)(watched); });
        connect(watched, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The answer's time runs from when the request went.
        timer.start(answerMs);
        return watched;
    };
    // Its turn may come while this wait runs, never after it: the wait
    // itself is what the request is dropped with.
    QObject wait;
    helpers::CNetworkLine::instance().take(url, &wait, answerMs, start);
    if (!reply) {
        // A request ahead holds the connection for at most its own time
        // (answerMs), and this one then goes beside it: the wait for a turn
        // outlasts that, or a change behind a slow list would be given up
        // just as it could go.
        timer.start(2 * answerMs);
    }
    loop.exec();
    if (operation == OpParticipants) {
        KD_LOG << "timer is active" << timer.isActive();
    }
    // The limit may have passed inside a nested event loop after the answer
    // came: only a reply still unanswered has timed out.
    if (reply && !reply->isFinished()) {
        reply->abort();
        reply->deleteLater();
        KD_WARN << "timeout";
    }
    // Other requests to the server held the connection all this while: a
    // change the user asked for never went, and the user is told so, as of
    // one that went unanswered (a list is asked for again by its timer).
    if (!reply && verb != "GET") {
        KD_WARN << "no turn on the connection to the server within the limit";
        reportError(kNoAnswerErrorCode, m_strNoAnswerText);
    }
}

void CUCMApiManager::slotOnLanguageChanged()
{
    // Keyed by name: the codes our server sends; by number: further codes a
    // server may send.
    QMap<int, QString> texts;
    texts[1000] = tr("Unsupported API version(%1).");
    texts[server::kInvalidToken] = tr("Invalid token(%1).");
    texts[server::kInvalidParameter] = tr("Invalid parameter(%1).");
    texts[server::kOutOfRange] = tr("The parameter exceeds the setting range(%1).");
    texts[1030] = tr("Invalid media type, only \"application/json\" is supported(%1).");
    texts[server::kNoPermission] = tr("You don't have permission to perform this operation(%1).");
    texts[1050] = tr("Misspelling of the field name in the JSON string(%1).");
    texts[1999] = tr("Internal error(%1).");
    texts[server::kMeetingMissing] = tr("Meeting does not exist(%1).");
    texts[server::kMeetingRunning] = tr("The meeting is being initiated or in progress(%1).");
    texts[server::kMeetingEnded] = tr("The meeting has ended or has been deleted(%1).");
    m_errorTexts = texts;
    // Kept apart from the server's codes: a server may send any further code,
    // and its own text must reach the user then.
    m_strCertificateErrorText = tr("The server's certificate could not be verified, the connection is not safe(%1).");
    m_strNoSecureAnswerText =
        tr("The server did not answer over HTTPS, please check the HTTPS setting and the port(%1).");
    m_strSecureAnswerOnlyText = tr("The server answered in HTTPS, please check the HTTPS setting and the port(%1).");
    m_strNoAnswerText = tr("The server did not answer, please try again later(%1).");
    m_strUnreadableAnswerText = tr("The server's answer could not be read, please try again later(%1).");
    m_strServerFailedText = tr("The server could not carry out the request, please try again later(%1).");
}

bool CUCMApiManager::prepare(const QString &serverUrl, const QString &token, const QString &requiredId)
{
    if (token.trimmed().isEmpty() || requiredId.trimmed().isEmpty() ||
        QUrl(serverUrl.trimmed(), QUrl::TolerantMode).host().isEmpty()) {
        return false;
    }
    if (serverUrl != m_strLastServerUrl) {
        m_strLastServerUrl = serverUrl;
    }
    if (token != m_strLastToken) {
        m_strLastToken = token;
    }
    return true;
}

QUrl CUCMApiManager::restUrl(const QString &serverUrl, const QStringList &path, const QString &token,
                             const QUrlQuery &extra)
{
    // Every piece is percent-encoded on its own, so an id or a token cannot
    // add path segments or query items.
    QUrl url(serverUrl.trimmed(), QUrl::TolerantMode);
    QString encodedPath = url.path(QUrl::FullyEncoded);
    while (encodedPath.endsWith(QLatin1Char('/'))) {
        encodedPath.chop(1);
    }
    encodedPath += kApiPath;
    for (const QString &segment : path) {
        encodedPath += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment.trimmed()));
    }
    url.setPath(encodedPath, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    for (const auto &item : extra.queryItems(QUrl::FullyEncoded)) {
        query.addQueryItem(item.first, item.second);
    }
    url.setQuery(query);
    return url;
}

void CUCMApiManager::getUsers(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    if (m_bUsersInFlight || !prepare(serverUrl, token)) {
        return;
    }
    m_bUsersInFlight = true;
    send(OpUsers, "GET", restUrl(serverUrl, {QStringLiteral("users")}, token));
    m_bUsersInFlight = false;
}

void CUCMApiManager::getUser(const QString &serverUrl, const QString &token, const QString &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "UserId:" << userId;
    if (!prepare(serverUrl, token, userId)) {
        return;
    }
    send(OpUser, "GET", restUrl(serverUrl, {QStringLiteral("users"), userId}, token));
}

void CUCMApiManager::getContacts(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    if (m_bContactsInFlight || !prepare(serverUrl, token)) {
        return;
    }
    m_bContactsInFlight = true;
    send(OpContacts, "GET", restUrl(serverUrl, {QStringLiteral("contacts")}, token));
    m_bContactsInFlight = false;
}

void CUCMApiManager::postContact(const QString &serverUrl, const QString &token, const int &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "UserId:" << userId;
    if (!prepare(serverUrl, token)) {
        return;
    }
    send(OpContactPost, "POST", restUrl(serverUrl, {QStringLiteral("contacts")}, token), buildPostContactJson(userId));
}

void CUCMApiManager::deleteContact(const QString &serverUrl, const QString &token, const QString &contactId,
                                   const QString &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << contactId;
    m_strDeletedContactUserId = userId;
    if (!prepare(serverUrl, token, contactId)) {
        return;
    }
    send(OpContactDelete, "DELETE", restUrl(serverUrl, {QStringLiteral("contacts"), contactId}, token));
}

void CUCMApiManager::getConferences(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    if (m_bConferencesInFlight || !prepare(serverUrl, token)) {
        return;
    }
    m_bConferencesInFlight = true;
    QUrlQuery joinMode;
    joinMode.addQueryItem(QStringLiteral("joinMode"), QStringLiteral("TORVE"));
    send(OpConferences, "GET", restUrl(serverUrl, {QStringLiteral("meetings")}, token, joinMode));
    m_bConferencesInFlight = false;
}

void CUCMApiManager::postConference(const QString &serverUrl, const QString &token,
                                    const ucmconferenceParam &conference)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "name:" << conference.name;
    if (!prepare(serverUrl, token)) {
        return;
    }
    send(OpConferencePost, "POST", restUrl(serverUrl, {QStringLiteral("meetings")}, token),
         buildPostConferenceJson(conference));
}

void CUCMApiManager::putConference(const QString &serverUrl, const QString &token, const ucmconferenceParam &conference)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "name:" << conference.name;
    if (!prepare(serverUrl, token)) {
        return;
    }
    send(OpConferencePut, "PUT",
         restUrl(serverUrl, {QStringLiteral("meetings"), QString::number(conference.id)}, token),
         buildPutConferenceJson(conference));
}

void CUCMApiManager::deleteConference(const QString &serverUrl, const QString &token, const QString &meetingId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << meetingId;
    if (!prepare(serverUrl, token, meetingId)) {
        return;
    }
    send(OpConferenceDelete, "DELETE", restUrl(serverUrl, {QStringLiteral("meetings"), meetingId}, token));
}

void CUCMApiManager::terminateConference(const QString &serverUrl, const QString &token, const QString &meetingId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << meetingId;
    if (!prepare(serverUrl, token, meetingId)) {
        return;
    }
    send(OpConferenceTerminate, "PUT",
         restUrl(serverUrl,
                 {QStringLiteral("meetings"), meetingId, QStringLiteral("control"), QStringLiteral("terminate")},
                 token));
}

void CUCMApiManager::getParticipants(const QString &serverUrl, const QString &token, const QString &meetingId)
{
    // The meeting id is the call's dial string, which may carry "*password".
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token)
           << "meetingId:" << CLogFormat::maskedDialString(meetingId);
    const QString number = meetingNumberOf(meetingId);
    // A poll or a token change while the previous request still waits would
    // nest a second wait inside the first.
    if (m_bParticipantsInFlight || !prepare(serverUrl, token, number)) {
        return;
    }
    m_bParticipantsInFlight = true;
    m_strParticipantsNumber = number;
    send(OpParticipants, "GET",
         restUrl(serverUrl, {QStringLiteral("meetings"), number, QStringLiteral("simpleparticipants")}, token));
    m_bParticipantsInFlight = false;
}

QString CUCMApiManager::meetingNumberOf(const QString &dialString)
{
    QString number = dialString.trimmed();
    const int end = number.indexOf(QRegularExpression(QStringLiteral("[*@]")));
    if (end >= 0) {
        number.truncate(end);
    }
    return number.trimmed();
}

void CUCMApiManager::removeContactById(int userId)
{
    for (int index = 0; index < m_contactList.size(); ++index) {
        if (m_contactList.at(index).userId == userId) {
            m_contactList.removeAt(index);
            return;
        }
    }
}

QByteArray CUCMApiManager::buildPostConferenceJson(const ucmconferenceParam &conference)
{
    QJsonArray userIds;
    for (int id : conference.userIds) {
        userIds.append(id);
    }
    QJsonObject body;
    body[QStringLiteral("name")] = conference.name;
    body[QStringLiteral("startTime")] = double(conference.startTime);
    body[QStringLiteral("duration")] = double(conference.duration);
    body[QStringLiteral("confPassword")] = conference.confPassword;
    body[QStringLiteral("remarks")] = conference.remarks;
    body[QStringLiteral("userIds")] = userIds;
    return QJsonDocument(body).toJson();
}

QByteArray CUCMApiManager::buildPutConferenceJson(const ucmconferenceParam &conference)
{
    QJsonObject body = QJsonDocument::fromJson(buildPostConferenceJson(conference)).object();
    body[QStringLiteral("id")] = conference.id;
    body[QStringLiteral("numericId")] = conference.numericId;
    return QJsonDocument(body).toJson();
}

QByteArray CUCMApiManager::buildPostContactJson(int userId)
{
    QJsonObject body;
    body[QStringLiteral("id")] = -1;
    body[QStringLiteral("name")] = QString();
    body[QStringLiteral("userId")] = userId;
    body[QStringLiteral("email")] = QString();
    body[QStringLiteral("telephone")] = QString();
    body[QStringLiteral("cellphone")] = QString();
    return QJsonDocument(body).toJson();
}

bool CUCMApiManager::readReply(QNetworkReply *reply, QJsonDocument *document)
{
    reply->deleteLater();
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        const QString refusal = CTrustedCertificates::refusal(reply);
        if (!refusal.isEmpty()) {
            KD_WARN << "certificate error:" << refusal;
            reportError(kCertificateErrorCode, m_strCertificateErrorText);
        } else {
            KD_WARN << "no TLS answer:" << reply->errorString();
            reportError(kNoAnswerErrorCode, m_strNoSecureAnswerText);
        }
        return false;
    }
    QJsonParseError parseError;
    *document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        KD_WARN << "jsonData error" << parseError.errorString() << "network:" << reply->error();
        return false;
    }
    // A gateway's page says nothing of the server's, whatever it holds;
    // only a refusal in the server's own form is the server's answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (helpers::CHttpStatus::isGatewayFailure(status) && !document->object().contains(QStringLiteral("errorCode"))) {
        KD_WARN << "a gateway answered" << status;
        return false;
    }
    return true;
}

void CUCMApiManager::reportUnanswered(QNetworkReply *reply, bool userChange)
{
    // A failed handshake has been reported already.
    if (!userChange || reply->error() == QNetworkReply::SslHandshakeFailedError) {
        return;
    }
    const QPair<int, QString> reason = unansweredReason(reply);
    reportError(reason.first, reason.second);
}

QPair<int, QString> CUCMApiManager::unansweredReason(QNetworkReply *reply) const
{
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        return !CTrustedCertificates::refusal(reply).isEmpty()
                   ? qMakePair(int(kCertificateErrorCode), m_strCertificateErrorText)
                   : qMakePair(int(kNoAnswerErrorCode), m_strNoSecureAnswerText);
    }
    // Errors below the HTTP ones: no answer, or not the whole of one, came;
    // a gateway in front of the server says the same of it.
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (helpers::CReplyLimit::wasTooLarge(reply)) {
        return qMakePair(status, m_strUnreadableAnswerText);
    }
    if ((error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
        helpers::CHttpStatus::isGatewayFailure(status)) {
        // A TLS server closes a plain HTTP connection without a word.
        if (error == QNetworkReply::RemoteHostClosedError && reply->url().scheme() == QLatin1String("http") &&
            answersOverTls(reply->url(), s_replyTimeoutMs)) {
            KD_WARN << "the server answers in HTTPS only";
            return qMakePair(int(kNoAnswerErrorCode), m_strSecureAnswerOnlyText);
        }
        KD_WARN << "no answer:" << error << "status:" << status;
        return qMakePair(int(kNoAnswerErrorCode), m_strNoAnswerText);
    }
    // The server answered with an error of its own (500, a 404 of a path
    // it does not serve), not in the form of its refusals: it failed, and
    // its answer is not to be read.
    if (status >= 400) {
        KD_WARN << "the server failed, status:" << status;
        return qMakePair(status, m_strServerFailedText);
    }
    KD_WARN << "unreadable answer, status:" << status;
    return qMakePair(status, m_strUnreadableAnswerText);
}

void CUCMApiManager::finishObjectReply(QNetworkReply *reply, SuccessSignal success,
                                       void (CUCMApiManager::*store)(const QJsonObject &), bool userChange)
{
    // A server may answer a delete or a control request with no content at
    // all; that is a success as long as the transfer itself succeeded.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!store && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
        reply->bytesAvailable() == 0) {
        reply->deleteLater();
        emitQueued(success);
        return;
    }
    QJsonDocument document;
    if (!readReply(reply, &document) || !document.isObject()) {
        reportUnanswered(reply, userChange);
        return;
    }
    const QJsonObject object = document.object();
    if (object.contains(QStringLiteral("errorCode"))) {
        reportError(object);
        return;
    }
    if (store) {
        (this->*store)(object);
    }
    emitQueued(success);
}

void CUCMApiManager::finishListReply(QNetworkReply *reply, SuccessSignal success,
                                     void (CUCMApiManager::*store)(const QJsonArray &), ErrorReport report,
                                     FailureSignal failed)
{
    const auto tellFailure = [this, reply, failed] {
        if (failed) {
            const QPair<int, QString> reason = unansweredReason(reply);
            emitQueued(failed, reason.second.arg(reason.first));
        }
    };
    QJsonDocument document;
    if (!readReply(reply, &document)) {
        tellFailure();
        return;
    }
    // A refusal in the server's own form says why in its words.
    if (document.isObject() && document.object().contains(QStringLiteral("errorCode"))) {
        reportError(document.object(), report);
        return;
    }
    if (!document.isArray()) {
        KD_WARN << "not a list";
        tellFailure();
        return;
    }
    const bool large = document.array().size() >= kLargeListItems;
    (this->*store)(document.array());
    emitQueued(success);
    document = QJsonDocument();
    if (large) {
        CPlatform::giveBackFreedMemory();
    }
}

void CUCMApiManager::reportError(const QJsonObject &error, ErrorReport report)
{
    const int code = error.value(QStringLiteral("errorCode")).toInt(0);
    const QString info = error.value(QStringLiteral("errorInfo")).toString();
    KD_WARN << "errorCode:" << code << ", errorInfo:" << info;
    (this->*report)(code, refusalText(code, info));
}

QString CUCMApiManager::refusalText(int code, const QString &info) const
{
    QString text = m_errorTexts.value(code, info + QStringLiteral("(%1)"));
    // Our text for these says that a value was refused; the server's may
    // say which.
    if ((code == server::kInvalidParameter || code == server::kOutOfRange) && !info.trimmed().isEmpty()) {
        text += QLatin1Char('\n') + info.trimmed();
    }
    return text;
}

QString CUCMApiManager::failureText(const kd::engine::KDError &error) const
{
    const QString words = QString::fromStdString(error.msg);
    if (error.type == errors::kServerType) {
        const QString text = refusalText(error.code, words);
        return text.contains(QLatin1String("%1")) ? text.arg(error.code) : text;
    }
    if (error.type == errors::kEngineType &&
        (error.code == errors::kEngineServerUnreachable || error.code == errors::kEngineNameNotResolved)) {
        return noAnswerText();
    }
    if (error.type != errors::kOtherType) {
        return QString();
    }
    switch (error.code) {
    case errors::kOtherNoSecureAnswer:
        return m_strNoSecureAnswerText.arg(kNoAnswerErrorCode);
    case errors::kOtherSecureAnswerOnly:
        return m_strSecureAnswerOnlyText.arg(kNoAnswerErrorCode);
    case errors::kOtherUntrustedCertificate:
        // The engine's words say what is wrong with the certificate.
        return words.isEmpty() ? m_strCertificateErrorText.arg(kCertificateErrorCode) : words;
    default:
        return QString();
    }
}

QString CUCMApiManager::withFailureText(const QString &text, const kd::engine::KDError &error) const
{
    const QString reason = failureText(error);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void CUCMApiManager::reportParticipantsError(int code, const QString &text)
{
    // Polled every few seconds during the call: an error box for each
    // answer would come back over and over, and again after the call.
    if (code != server::kMeetingEnded && code != server::kMeetingMissing) {
        reportError(code, text);
        return;
    }
    const QString number = m_strParticipantsNumber;
    QMetaObject::invokeMethod(
        this, [this, number, code, text] { emit signal_getParticipants_meetingEnded(number, code, text); },
        Qt::QueuedConnection);
}

void CUCMApiManager::reportError(int code, const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, code, text] { emit signal_ucmapi_error(code, text); }, Qt::QueuedConnection);
}

void CUCMApiManager::emitQueued(SuccessSignal success)
{
    QMetaObject::invokeMethod(
        this, [this, success] { emit(this->*success)(); }, Qt::QueuedConnection);
}

void CUCMApiManager::emitQueued(FailureSignal failed, const QString &reason)
{
    QMetaObject::invokeMethod(
        this, [this, failed, reason] { emit(this->*failed)(reason); }, Qt::QueuedConnection);
}

void CUCMApiManager::storeUser(const QJsonObject &json)
{
    m_userInfo.readJson(json, m_strLastServerUrl);
    const int index = m_userList.indexOf(m_userInfo);
    if (index >= 0) {
        m_userList[index] = m_userInfo;
    }
}

void CUCMApiManager::storeAddedContact(const QJsonObject &json)
{
    m_addedContact.readJson(json, m_strLastServerUrl);
    m_contactList.append(m_addedContact);
}

void CUCMApiManager::storeUsers(const QJsonArray &json)
{
    m_userList = ucmReadList<ucmuserData>(json, m_strLastServerUrl);
}

void CUCMApiManager::storeContacts(const QJsonArray &json)
{
    m_contactList = ucmReadList<ucmcontactData>(json, m_strLastServerUrl);
}

void CUCMApiManager::storeConferences(const QJsonArray &json)
{
    m_conferenceList = ucmReadList<ucmconferenceData>(json);
}

void CUCMApiManager::storeParticipants(const QJsonArray &json)
{
    m_participantList = ucmReadList<ucmParticipantData>(json, m_strLastServerUrl, m_strLastToken);
}

void CUCMApiManager::slot_ReplyFinished_users(QNetworkReply *reply)
{
    finishListReply(reply, &CUCMApiManager::signal_getUsers_succeed, &CUCMApiManager::storeUsers);
}

void CUCMApiManager::slot_ReplyFinished_user(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_getUser_succeed, &CUCMApiManager::storeUser);
}

void CUCMApiManager::slot_ReplyFinished_contacts(QNetworkReply *reply)
{
    finishListReply(reply, &CUCMApiManager::signal_getContacts_succeed, &CUCMApiManager::storeContacts);
}

void CUCMApiManager::slot_ReplyFinished_contactPost(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_addContact_succeed, &CUCMApiManager::storeAddedContact, true);
}

void CUCMApiManager::slot_ReplyFinished_contactDelete(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_deleteContact_succeed, nullptr, true);
}

void CUCMApiManager::slot_ReplyFinished_conferences(QNetworkReply *reply)
{
    finishListReply(reply, &CUCMApiManager::signal_getConferences_succeed, &CUCMApiManager::storeConferences,
                    &CUCMApiManager::reportError, &CUCMApiManager::signal_getConferences_failed);
}

void CUCMApiManager::slot_ReplyFinished_conferencePost(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_addConference_succeed, nullptr, true);
}

void CUCMApiManager::slot_ReplyFinished_conferencePut(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_putConference_succeed, nullptr, true);
}

void CUCMApiManager::slot_ReplyFinished_conferenceDelete(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_deleteConference_succeed, nullptr, true);
}

void CUCMApiManager::slot_ReplyFinished_conferenceTerminate(QNetworkReply *reply)
{
    finishObjectReply(reply, &CUCMApiManager::signal_terminateConference_succeed, nullptr, true);
}

void CUCMApiManager::slot_ReplyFinished_participants(QNetworkReply *reply)
{
    finishListReply(reply, &CUCMApiManager::signal_getParticipants_succeed, &CUCMApiManager::storeParticipants,
                    &CUCMApiManager::reportParticipantsError);
}

} // namespace models
} // namespace kd_app
