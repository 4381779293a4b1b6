/*
 * Talks to the meeting server's REST API: it reads users, contacts, meetings and participants into
 * member lists, and sends meeting and contact changes as CRestChange objects. These settle on the
 * server's answer or, when the answer is lost, on a read-back of the list. Every call goes through
 * request(), which waits its turn on the shared connection line, bounds the wait and the reply's
 * size, checks the certificate, and hands on a CAnswer only while its owner lives. Results are
 * stored before any signal, and signals are emitted queued.
 */
#include "cucmapimanager.h"

#include <algorithm>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "app/cplatform.h"
#include "helpers/chttpstatus.h"
#include "helpers/clogformat.h"
#include "helpers/cnetworkline.h"
#include "helpers/creplylimit.h"
#include "helpers/cunrepeatablebody.h"
#include "kdprotocolcodes.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/crestchange.h"
#include "models/cservername.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace models {

using helpers::CLogFormat;
namespace errors = kd::protocol::errors;
namespace server = kd::protocol::server;

namespace {

// Appended after the server URL's own path, once its trailing slashes are cut, and before the
// encoded segments (restUrl).
const QString kApiPath = QStringLiteral("/api/rest/v2.0");
// A list this long leaves megabytes of parsed text behind: given back at once.
constexpr int kLargeListItems = 1000;

// Asks whether a TLS server listens where a plain HTTP request got the
// connection closed without an answer: a handshake that gets as far as a
// certificate, trusted or not, says so. done has the answer within
// timeoutMs, unless owner goes first.
void askForTls(const QUrl &url, int timeoutMs, QObject *owner, std::function<void(bool tls)> done)
{
    // Parented to owner, so the probe ends with it; the timer below is parented to the socket and
    // cannot fire after the socket is gone.
    auto *socket = new QSslSocket(owner);
    socket->setSslConfiguration(CTrustedCertificates::sslConfiguration());
    const auto answer = [socket, done](bool tls) {
        // The first of handshake, certificate error, socket error or timeout gives the answer; the
        // property makes every later one return at once.
        if (socket->property("answered").toBool()) {
            return;
        }
        socket->setProperty("answered", true);
        socket->abort();
        socket->deleteLater();
        done(tls);
    };
    QObject::connect(socket, &QSslSocket::encrypted, socket, [answer] { answer(true); });
    // A certificate error still means that a TLS server answered, so an untrusted certificate
    // counts as TLS here.
    QObject::connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
                     [answer](const QList<QSslError> &) { answer(true); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [answer] { answer(false); });
    QTimer::singleShot(timeoutMs, socket, [answer] { answer(false); });
    // The same port that the plain request used, or 80 when its URL gave none.
    socket->connectToHostEncrypted(url.host(), quint16(url.port(80)));
}

// The request went nowhere: no connection to the server could be made (or
// no secure one), so the server never had it.
bool neverSent(int error)
{
    // Each of these fails before any byte of the request can reach the server, so finishChange
    // takes the change as not made rather than unanswered.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    // The answer relay could not connect to the server for the tunnel.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

bool isSuccess(int status)
{
    // Any 2xx counts, e.g. 204 with no body; 3xx does not.
    return status >= 200 && status < 300;
}

QList<int> sortedIds(QList<int> ids)
{
    // Sorted and deduplicated, so [3, 1, 3] and [1, 3] compare equal: the order and repeats of
    // invitees make no difference.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The meeting as the request asked for it.
bool sameMeeting(const ucmconferenceData &held, const ucmconferenceParam &sent)
{
    // Name and remarks compare trimmed and invitees as sets; start time, duration and password
    // must match exactly.
    return held.name.trimmed() == sent.name.trimmed() && held.startTime == sent.startTime &&
           qint64(held.duration) == sent.duration && held.confPassword == sent.confPassword &&
           held.remarks.trimmed() == sent.remarks.trimmed() && sortedIds(held.userIds) == sortedIds(sent.userIds);
}

bool isRunning(const ucmconferenceData &meeting)
{
    // Any other status counts as not running, which terminateConference's read-back takes as
    // ended.
    return meeting.status == QLatin1String("ONGOING") || meeting.status == QLatin1String("LAUNCHING");
}

} // namespace

CUCMApiManager *CUCMApiManager::getInstance()
{
    // Built on the first call and kept until exit; its constructor connects to the linguist and
    // login manager singletons.
    static CUCMApiManager instance;
    return &instance;
}

CUCMApiManager::CUCMApiManager()
{
    connect(CLinguist::getInstance(), &CLinguist::sigLanguageChanged, this, &CUCMApiManager::slotOnLanguageChanged);
    connect(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged, this, [this] {
        CLoginManager &login = CLoginManager::getInstance();
        // Nothing to do while no account has asked for lists, or while the same account is still
        // signed in.
        if (m_listsAccount.isNobody() || login.isSignedInAs(m_listsAccount)) {
            return;
        }
        // What the sign-in that ended asked for is not the next one's: its
        // answers are dropped, and the next sign-in asks at once.
        KD_LOG << "the sign-in of the lists under way ended";
        // Bumping the generation makes request() drop every read asked for under the old sign-in,
        // whether it is still queued or waiting for its answer.
        ++m_nListsGeneration;
        m_listsAccount = CSignInAccount();
        // Cleared here because a dropped read never reaches requestList's callback, which would
        // clear them; otherwise the next sign-in's reads would stay blocked.
        m_bUsersInFlight = false;
        m_bContactsInFlight = false;
        m_bConferencesInFlight = false;
        m_bParticipantsInFlight = false;
    });
    // Fills the texts once at start; later calls only follow language changes.
    slotOnLanguageChanged();
}

CUCMApiManager::~CUCMApiManager() = default;

void CUCMApiManager::request(const QByteArray &verb, const QUrl &url, const QByteArray &body, QObject *owner,
                             Answered answered)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(CTrustedCertificates::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json;charset=UTF-8"));
    // A sign-in of an account becomes the lists' account; a guest or no sign-in leaves the
    // previous one in place.
    const CSignInAccount account = CLoginManager::getInstance().getAccount();
    if (!account.isNobody()) {
        m_listsAccount = account;
    }
    // The request's own: its turn on the connection and its bound end with it.
    auto *turn = new QObject(this);
    struct CUnderWay
    {
        QPointer<QNetworkReply> reply;
        bool over = false;
    };
    // Shared by the timer, start and end: reply is set once the request goes, and over makes end
    // run only once, whichever of the timer or finished comes first.
    const auto underWay = std::make_shared<CUnderWay>();
    const QPointer<QObject> waiting(owner);
    // The manager's own reads belong to the sign-in they were asked in.
    const quint64 generation = m_nListsGeneration;
    // Only the manager's own list reads follow the generation; a change or a picture read is bound
    // instead to the life of its owner object.
    const bool read = owner == this;
    const auto end = [this, turn, underWay, waiting, answered, generation, read](QNetworkReply *reply) {
        if (underWay->over) {
            return;
        }
        underWay->over = true;
        turn->deleteLater();
        CAnswer answer;
        // A null reply means the request never went: sent stays false and the rest of the answer
        // stays empty.
        if (reply) {
            reply->deleteLater();
            answer.sent = true;
            answer.error = reply->error();
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.url = reply->url();
            answer.body = reply->readAll();
            answer.certificateRefused = !CTrustedCertificates::refusal(reply).isEmpty();
            answer.tooLarge = helpers::CReplyLimit::wasTooLarge(reply);
        }
        // The callback is skipped when the owner is gone or, for a read, when the sign-in changed;
        // the reply is still scheduled for deletion above.
        if (!waiting || (read && generation != m_nListsGeneration)) {
            KD_LOG << "no one waits for the answer any more:" << CLogFormat::maskedUrl(answer.url);
            return;
        }
        answered(answer);
    };
    // Nothing waits for ever: an answer that has not come by the bound is
    // given up (a request that never got its turn did not go at all).
    QTimer::singleShot(s_answerBoundMs.load(), turn, [underWay, end] {
        if (!underWay->reply) {
            KD_WARN << "no turn on the connection to the server within the bound";
            end(nullptr);
            return;
        }
        KD_WARN << "no answer within the bound";
        underWay->reply->abort();
    });
    // Any verb but GET goes with its body through CUnrepeatableBody; a GET carries none.
    const bool change = verb != "GET";
    const auto start = [=](QNetworkAccessManager &manager) -> QNetworkReply * {
        // Not sent at all for whom it is no longer of use.
        if (!waiting || (read && generation != m_nListsGeneration)) {
            turn->deleteLater();
            return nullptr;
        }
        QNetworkReply *reply =
            change ? helpers::CUnrepeatableBody::send(manager, request, verb, body) : manager.get(request);
        underWay->reply = reply;
        // The answer's tooLarge, read from CReplyLimit in end, keeps a cut body from being taken
        // as whole.
        helpers::CReplyLimit::bound(reply, kMaxReplyBytes);
        // A handshake fails as well when no TLS server answers at all (a
        // plain HTTP one says "wrong version number"); only a certificate
        // that was seen and refused makes the connection unsafe.
        CTrustedCertificates::checkServer(reply);
        connect(reply, &QNetworkReply::finished, turn, [end, reply] { end(reply); });
        return reply;
    };
    // Hands start to the connection line with the turn and the reply timeout; start runs when the
    // line gives this request its turn.
    helpers::CNetworkLine::instance().take(url, turn, s_replyTimeoutMs.load(), start);
}

void CUCMApiManager::requestList(bool *inFlight, const QUrl &url, Answered answered)
{
    *inFlight = true;
    // The flag is set before sending and cleared only when the answer reaches this callback; a
    // read dropped for a new sign-in leaves the clearing to the login handler.
    request("GET", url, QByteArray(), this, [inFlight, answered](const CAnswer &answer) {
        *inFlight = false;
        answered(answer);
    });
}

void CUCMApiManager::slotOnLanguageChanged()
{
    // Keyed by name: the codes our server sends; by number: further codes a
    // server may send.
    QMap<int, QString> texts;
    // Each text keeps %1 for the code, which is filled in later with arg().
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
    // Returns false, and nothing is sent, when the token or the required id is blank or the server
    // URL has no host. Otherwise the URL and token are kept for the records read next, whose
    // readJson takes the URL.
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
        // Each segment is trimmed and fully encoded: an id "1/2" becomes the single segment
        // "1%2F2", and a "?" cannot start a query.
        encodedPath += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment.trimmed()));
    }
    url.setPath(encodedPath, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    // Extra items are taken in their encoded form, as the token is, so the query is built from
    // encoded text only.
    for (const auto &item : extra.queryItems(QUrl::FullyEncoded)) {
        query.addQueryItem(item.first, item.second);
    }
    url.setQuery(query);
    return url;
}

namespace {

QUrlQuery meetingsQuery()
{
    // The meeting list and its read-backs use the same query, so a read-back sees the list that
    // the page shows.
    QUrlQuery joinMode;
    joinMode.addQueryItem(QStringLiteral("joinMode"), QStringLiteral("TORVE"));
    return joinMode;
}

} // namespace

void CUCMApiManager::getUsers(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    // A second call while the users read still waits, or one with a blank token or no host, sends
    // nothing and tells nothing.
    if (m_bUsersInFlight || !prepare(serverUrl, token)) {
        return;
    }
    requestList(&m_bUsersInFlight, restUrl(serverUrl, {QStringLiteral("users")}, token), [this](const CAnswer &answer) {
        // No failure signal is given: of the failures, only a TLS handshake failure is told
        // (finishList).
        finishList(answer, &CUCMApiManager::signal_getUsers_succeed, &CUCMApiManager::storeUsers);
    });
}

void CUCMApiManager::getUser(const QString &serverUrl, const QString &token, const QString &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "UserId:" << userId;
    if (!prepare(serverUrl, token, userId)) {
        return;
    }
    // Unlike the lists, this read has no in-flight guard: each call sends.
    request("GET", restUrl(serverUrl, {QStringLiteral("users"), userId}, token), QByteArray(), this,
            [this](const CAnswer &answer) {
                finishObject(answer, &CUCMApiManager::signal_getUser_succeed, &CUCMApiManager::storeUser);
            });
}

void CUCMApiManager::getContacts(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    if (m_bContactsInFlight || !prepare(serverUrl, token)) {
        return;
    }
    requestList(&m_bContactsInFlight, restUrl(serverUrl, {QStringLiteral("contacts")}, token),
                [this](const CAnswer &answer) {
                    finishList(answer, &CUCMApiManager::signal_getContacts_succeed, &CUCMApiManager::storeContacts);
                });
}

CServerChange *CUCMApiManager::postContact(const QString &serverUrl, const QString &token, const int &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "UserId:" << userId;
    if (!prepare(serverUrl, token)) {
        return nullptr;
    }
    // An answer object is read as the new contact and appended. An empty one (a settle from a
    // read-back, or a success with no body) takes the contact from the list instead, the last one
    // with that user id.
    const Made made = [this, userId](const QJsonObject &answer) {
        ucmcontactData added;
        if (!answer.isEmpty()) {
            added.readJson(answer, m_strLastServerUrl);
            m_contactList.append(added);
        } else {
            for (const ucmcontactData &contact : m_contactList) {
                if (contact.userId == userId) {
                    added = contact;
                }
            }
        }
        // The member is set inside the queued call, right before the signal, so a listener reads
        // this change's contact even when two changes settle in a row.
        emitQueued([this, added] {
            m_addedContact = added;
            emit signal_addContact_succeed();
        });
    };
    return listedChange<ucmcontactData>(
        CServerChange::ContactAdded, CServerChange::contact(userId), userName(userId), "POST",
        restUrl(serverUrl, {QStringLiteral("contacts")}, token), buildPostContactJson(userId), serverUrl, token,
        [userId](const QList<ucmcontactData> &contacts) {
            // Made when the contact list read back holds the user.
            return std::any_of(contacts.begin(), contacts.end(),
                               [userId](const ucmcontactData &contact) { return contact.userId == userId; });
        },
        made);
}

CServerChange *CUCMApiManager::deleteContact(const QString &serverUrl, const QString &token, const QString &contactId,
                                             const QString &userId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << contactId;
    m_strDeletedContactUserId = userId;
    if (!prepare(serverUrl, token, contactId)) {
        return nullptr;
    }
    // toInt() gives 0 for text that is not a number.
    const int user = userId.toInt();
    // The success names the contact this change removed, whatever else was
    // removed meanwhile.
    const Made made = [this, userId](const QJsonObject &) {
        emitQueued([this, userId] {
            m_strDeletedContactUserId = userId;
            emit signal_deleteContact_succeed();
        });
    };
    return listedChange<ucmcontactData>(
        CServerChange::ContactRemoved, CServerChange::contact(user), userName(user), "DELETE",
        restUrl(serverUrl, {QStringLiteral("contacts"), contactId}, token), QByteArray(), serverUrl, token,
        [user](const QList<ucmcontactData> &contacts) {
            // Removed when no contact in the list read back has the user.
            return std::none_of(contacts.begin(), contacts.end(),
                                [user](const ucmcontactData &contact) { return contact.userId == user; });
        },
        made);
}

void CUCMApiManager::getConferences(const QString &serverUrl, const QString &token)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token);
    if (m_bConferencesInFlight || !prepare(serverUrl, token)) {
        return;
    }
    requestList(&m_bConferencesInFlight, restUrl(serverUrl, {QStringLiteral("meetings")}, token, meetingsQuery()),
                [this](const CAnswer &answer) {
                    // Only the meeting list has a failure signal: failures other than a refusal in
                    // the server's form or a handshake failure reach signal_getConferences_failed,
                    // with the code filled in.
                    finishList(answer, &CUCMApiManager::signal_getConferences_succeed,
                               &CUCMApiManager::storeConferences, &CUCMApiManager::reportError,
                               &CUCMApiManager::signal_getConferences_failed);
                });
}

CServerChange *CUCMApiManager::postConference(const QString &serverUrl, const QString &token,
                                              const ucmconferenceParam &conference)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "name:" << conference.name;
    if (!prepare(serverUrl, token)) {
        return nullptr;
    }
    // A meeting of the list read back that is not one of these is new.
    QSet<int> known;
    for (const ucmconferenceData &meeting : m_conferenceList) {
        known.insert(meeting.id);
    }
    return listedChange<ucmconferenceData>(
        CServerChange::MeetingMade, CServerChange::newMeeting(), conference.name.trimmed(), "POST",
        restUrl(serverUrl, {QStringLiteral("meetings")}, token), buildPostConferenceJson(conference), serverUrl, token,
        [conference, known](const QList<ucmconferenceData> &meetings) {
            return std::any_of(meetings.begin(), meetings.end(), [&](const ucmconferenceData &meeting) {
                return !known.contains(meeting.id) && sameMeeting(meeting, conference);
            });
        },
        [this](const QJsonObject &) { emitQueued(&CUCMApiManager::signal_addConference_succeed); });
}

CServerChange *CUCMApiManager::putConference(const QString &serverUrl, const QString &token,
                                             const ucmconferenceParam &conference)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "name:" << conference.name;
    if (!prepare(serverUrl, token)) {
        return nullptr;
    }
    return listedChange<ucmconferenceData>(
        CServerChange::MeetingEdited, CServerChange::meeting(conference.id), conference.name.trimmed(), "PUT",
        restUrl(serverUrl, {QStringLiteral("meetings"), QString::number(conference.id)}, token),
        buildPutConferenceJson(conference), serverUrl, token,
        [conference](const QList<ucmconferenceData> &meetings) {
            // Made when the meeting with this id holds every field sent; a meeting changed in the
            // meantime in any of them reads as not made.
            return std::any_of(meetings.begin(), meetings.end(), [&](const ucmconferenceData &meeting) {
                return meeting.id == conference.id && sameMeeting(meeting, conference);
            });
        },
        [this](const QJsonObject &) { emitQueued(&CUCMApiManager::signal_putConference_succeed); });
}

CServerChange *CUCMApiManager::deleteConference(const QString &serverUrl, const QString &token,
                                                const QString &meetingId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << meetingId;
    if (!prepare(serverUrl, token, meetingId)) {
        return nullptr;
    }
    // Trimmed before toInt, e.g. " 12" gives 12; restUrl trims the segment the same way.
    const int id = meetingId.trimmed().toInt();
    return listedChange<ucmconferenceData>(
        CServerChange::MeetingDeleted, CServerChange::meeting(id), meetingName(id), "DELETE",
        restUrl(serverUrl, {QStringLiteral("meetings"), meetingId}, token), QByteArray(), serverUrl, token,
        [id](const QList<ucmconferenceData> &meetings) {
            return std::none_of(meetings.begin(), meetings.end(),
                                [id](const ucmconferenceData &meeting) { return meeting.id == id; });
        },
        [this](const QJsonObject &) { emitQueued(&CUCMApiManager::signal_deleteConference_succeed); });
}

CServerChange *CUCMApiManager::terminateConference(const QString &serverUrl, const QString &token,
                                                   const QString &meetingId)
{
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token) << "nId:" << meetingId;
    if (!prepare(serverUrl, token, meetingId)) {
        return nullptr;
    }
    const int id = meetingId.trimmed().toInt();
    return listedChange<ucmconferenceData>(
        CServerChange::MeetingEnded, CServerChange::meeting(id), meetingName(id), "PUT",
        restUrl(serverUrl,
                {QStringLiteral("meetings"), meetingId, QStringLiteral("control"), QStringLiteral("terminate")}, token),
        QByteArray(), serverUrl, token,
        // Ended: gone from the list, or no longer running in it.
        [id](const QList<ucmconferenceData> &meetings) {
            return std::none_of(meetings.begin(), meetings.end(), [id](const ucmconferenceData &meeting) {
                return meeting.id == id && isRunning(meeting);
            });
        },
        [this](const QJsonObject &) { emitQueued(&CUCMApiManager::signal_terminateConference_succeed); });
}

void CUCMApiManager::getParticipants(const QString &serverUrl, const QString &token, const QString &meetingId)
{
    // The meeting id is the call's dial string, which may carry "*password".
    KD_LOG << "Ip:" << serverUrl << "token:" << CLogFormat::masked(token)
           << "meetingId:" << CLogFormat::maskedDialString(meetingId);
    const QString number = meetingNumberOf(meetingId);
    // A poll or a token change while the previous request still waits would
    // ask twice for the same list.
    if (m_bParticipantsInFlight || !prepare(serverUrl, token, number)) {
        return;
    }
    requestList(&m_bParticipantsInFlight,
                restUrl(serverUrl, {QStringLiteral("meetings"), number, QStringLiteral("simpleparticipants")}, token),
                [this, number](const CAnswer &answer) {
                    // Kept as the answer arrives, so a meeting-ended signal names the meeting this
                    // answer is about.
                    m_strParticipantsNumber = number;
                    finishList(answer, &CUCMApiManager::signal_getParticipants_succeed,
                               &CUCMApiManager::storeParticipants, &CUCMApiManager::reportParticipantsError);
                });
}

void CUCMApiManager::readUserPicture(const QString &serverUrl, const QString &token, const QString &userId,
                                     QObject *owner, std::function<void(bool, const QByteArray &)> done)
{
    // done runs at once with nothing when the inputs are blank. Otherwise it runs after the record
    // read and, if that succeeds, the picture read; both are bound to owner, and neither runs done
    // once owner is gone.
    if (!prepare(serverUrl, token, userId)) {
        done(false, QByteArray());
        return;
    }
    request("GET", restUrl(serverUrl, {QStringLiteral("users"), userId}, token), QByteArray(), owner,
            [this, serverUrl, owner, done](const CAnswer &answer) {
                QJsonDocument document;
                // The record must be a JSON object without an errorCode; any other answer, a
                // refusal included, gives done(false).
                if (!readAnswer(answer, &document) || !document.isObject() ||
                    document.object().contains(QStringLiteral("errorCode"))) {
                    done(false, QByteArray());
                    return;
                }
                // As the user records name it: a path on the server.
                const QUrl address(
                    CServerName::onServer(serverUrl, document.object().value(QStringLiteral("imageURL")).toString()));
                request("GET", address, QByteArray(), owner, [done](const CAnswer &picture) {
                    // Whole only with an answer, no network error, a 2xx status and no cut; the
                    // body is handed on either way.
                    const bool whole = picture.sent && picture.error == QNetworkReply::NoError &&
                                       isSuccess(picture.status) && !picture.tooLarge;
                    done(whole, picture.body);
                });
            });
}

QString CUCMApiManager::meetingName(int id) const
{
    // Falls back to the id as text, e.g. "12", when the meeting is not in the list.
    for (const ucmconferenceData &meeting : m_conferenceList) {
        if (meeting.id == id) {
            return meeting.name;
        }
    }
    return QString::number(id);
}

QString CUCMApiManager::userName(int userId) const
{
    // A contact's own name comes first, then the user's display name or, if that is empty, the
    // login name, then the id as text.
    for (const ucmcontactData &contact : m_contactList) {
        if (contact.userId == userId && !contact.name.isEmpty()) {
            return contact.name;
        }
    }
    for (const ucmuserData &user : m_userList) {
        if (user.id == userId) {
            return user.displayName.isEmpty() ? user.name : user.displayName;
        }
    }
    return QString::number(userId);
}

QString CUCMApiManager::meetingNumberOf(const QString &dialString)
{
    QString number = dialString.trimmed();
    // Cut at the first '*' or '@': " 1234*pw@host" gives "1234".
    const int end = number.indexOf(QRegularExpression(QStringLiteral("[*@]")));
    if (end >= 0) {
        number.truncate(end);
    }
    return number.trimmed();
}

void CUCMApiManager::removeContactById(int userId)
{
    for (int index = 0; index < m_contactList.size(); ++index) {
        // Only the first match goes.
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
    // Times go as doubles, the number type QJsonValue stores.
    body[QStringLiteral("startTime")] = double(conference.startTime);
    body[QStringLiteral("duration")] = double(conference.duration);
    body[QStringLiteral("confPassword")] = conference.confPassword;
    body[QStringLiteral("remarks")] = conference.remarks;
    body[QStringLiteral("userIds")] = userIds;
    return QJsonDocument(body).toJson();
}

QByteArray CUCMApiManager::buildPutConferenceJson(const ucmconferenceParam &conference)
{
    // The post body is parsed again, with the meeting's id and numericId added.
    QJsonObject body = QJsonDocument::fromJson(buildPostConferenceJson(conference)).object();
    body[QStringLiteral("id")] = conference.id;
    body[QStringLiteral("numericId")] = conference.numericId;
    return QJsonDocument(body).toJson();
}

QByteArray CUCMApiManager::buildPostContactJson(int userId)
{
    QJsonObject body;
    // Only userId comes from the caller; id is -1 and the other fields are empty.
    body[QStringLiteral("id")] = -1;
    body[QStringLiteral("name")] = QString();
    body[QStringLiteral("userId")] = userId;
    body[QStringLiteral("email")] = QString();
    body[QStringLiteral("telephone")] = QString();
    body[QStringLiteral("cellphone")] = QString();
    return QJsonDocument(body).toJson();
}

bool CUCMApiManager::readAnswer(const CAnswer &answer, QJsonDocument *document) const
{
    // No answer, or a failed handshake, is never read, whatever body came.
    if (!answer.sent || answer.error == QNetworkReply::SslHandshakeFailedError) {
        return false;
    }
    QJsonParseError parseError;
    *document = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        KD_WARN << "jsonData error" << parseError.errorString() << "network:" << answer.error;
        return false;
    }
    // A gateway's page says nothing of the server's, whatever it holds;
    // only a refusal in the server's own form is the server's answer.
    if (helpers::CHttpStatus::isGatewayFailure(answer.status) &&
        !document->object().contains(QStringLiteral("errorCode"))) {
        KD_WARN << "a gateway answered" << answer.status;
        return false;
    }
    return true;
}

void CUCMApiManager::explain(const CAnswer &answer, QObject *owner, Told told)
{
    if (!answer.sent) {
        KD_WARN << "no turn on the connection to the server";
        told(kNoAnswerErrorCode, m_strNoAnswerText);
        return;
    }
    if (answer.error == QNetworkReply::SslHandshakeFailedError) {
        KD_WARN << "handshake failed, certificate refused:" << answer.certificateRefused;
        if (answer.certificateRefused) {
            told(kCertificateErrorCode, m_strCertificateErrorText);
        } else {
            told(kNoAnswerErrorCode, m_strNoSecureAnswerText);
        }
        return;
    }
    if (answer.tooLarge) {
        told(answer.status, m_strUnreadableAnswerText);
        return;
    }
    // Errors below the HTTP ones: no answer, or not the whole of one, came;
    // a gateway in front of the server says the same of it.
    if ((answer.error != QNetworkReply::NoError && answer.error < QNetworkReply::ContentAccessDenied) ||
        helpers::CHttpStatus::isGatewayFailure(answer.status)) {
        KD_WARN << "no answer:" << answer.error << "status:" << answer.status;
        // A TLS server closes a plain HTTP connection without a word.
        if (answer.error == QNetworkReply::RemoteHostClosedError && answer.url.scheme() == QLatin1String("http")) {
            askForTls(answer.url, s_replyTimeoutMs.load(), owner, [this, told](bool tls) {
                if (tls) {
                    KD_WARN << "the server answers in HTTPS only";
                }
                told(kNoAnswerErrorCode, tls ? m_strSecureAnswerOnlyText : m_strNoAnswerText);
            });
            return;
        }
        told(kNoAnswerErrorCode, m_strNoAnswerText);
        return;
    }
    // The server answered with an error of its own (500, a 404 of a path
    // it does not serve), not in the form of its refusals: it failed, and
    // its answer is not to be read.
    if (answer.status >= 400) {
        KD_WARN << "the server failed, status:" << answer.status;
        told(answer.status, m_strServerFailedText);
        return;
    }
    // A 2xx or 3xx answer whose body is not JSON, or not in the expected form, ends here.
    KD_WARN << "unreadable answer, status:" << answer.status;
    told(answer.status, m_strUnreadableAnswerText);
}

void CUCMApiManager::finishObject(const CAnswer &answer, SuccessSignal success,
                                  void (CUCMApiManager::*store)(const QJsonObject &))
{
    QJsonDocument document;
    // Not JSON, or not an object: nothing is stored or emitted.
    if (!readAnswer(answer, &document) || !document.isObject()) {
        // A read is asked for again; only a refused certificate or a
        // handshake that found no TLS server is told.
        if (answer.error == QNetworkReply::SslHandshakeFailedError) {
            explain(answer, this, [this](int code, const QString &words) { reportError(code, words); });
        }
        return;
    }
    const QJsonObject object = document.object();
    // A refusal in the server's form goes to the error signal, and the stored record stays as it
    // was.
    if (object.contains(QStringLiteral("errorCode"))) {
        reportError(object);
        return;
    }
    (this->*store)(object);
    emitQueued(success);
}

void CUCMApiManager::finishList(const CAnswer &answer, SuccessSignal success,
                                void (CUCMApiManager::*store)(const QJsonArray &), ErrorReport report,
                                FailureSignal failed)
{
    // A handshake failure goes to the general error signal; other failures are told only through
    // failed, when the caller gave one.
    const auto tellFailure = [this, answer, failed] {
        if (answer.error == QNetworkReply::SslHandshakeFailedError) {
            explain(answer, this, [this](int code, const QString &words) { reportError(code, words); });
            return;
        }
        if (failed) {
            explain(answer, this,
                    [this, failed](int code, const QString &words) { emitQueued(failed, words.arg(code)); });
        }
    };
    QJsonDocument document;
    if (!readAnswer(answer, &document)) {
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
    // Measured before storing; the parsed document is released first (reset below) so that its
    // memory can be given back.
    const bool large = document.array().size() >= kLargeListItems;
    (this->*store)(document.array());
    emitQueued(success);
    document = QJsonDocument();
    if (large) {
        CPlatform::giveBackFreedMemory();
    }
}

// Builds a change whose send and read-back go to this manager, and parents it to the manager;
// started() deletes it and gives null when a change of the same subject is still unsettled.
template <typename Record>
CServerChange *CUCMApiManager::listedChange(int kind, const QString &subject, const QString &name,
                                            const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                            const QString &serverUrl, const QString &token, const Holds<Record> &holds,
                                            const Made &made)
{
    auto *change = new CRestChange(
        CServerChange::Kind(kind), subject, name,
        [this, verb, url, body, made](CRestChange *sent) { sendChange(sent, verb, url, body, made); },
        [this, serverUrl, token, holds, made](CRestChange *asked) { readBack(asked, serverUrl, token, holds, made); });
    change->setParent(this);
    return CRestChange::started(change);
}

void CUCMApiManager::sendChange(CRestChange *change, const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                const Made &made)
{
    // The change is the owner, so its answer is dropped once the change is deleted.
    request(verb, url, body, change,
            [this, change, made](const CAnswer &answer) { finishChange(change, answer, made); });
}

void CUCMApiManager::finishChange(CRestChange *change, const CAnswer &answer, const Made &made)
{
    QJsonDocument document;
    const bool json = readAnswer(answer, &document);
    if (json && document.isObject() && document.object().contains(QStringLiteral("errorCode"))) {
        reportError(document.object());
        change->answered(CServerChange::Refused);
        return;
    }
    // A server may answer a delete or a control request with no content at
    // all; an object without an error code is the change made.
    if (answer.error == QNetworkReply::NoError && isSuccess(answer.status) && !answer.tooLarge &&
        (answer.body.isEmpty() || (json && document.isObject()))) {
        settleChange(change, true, made, document.object());
        return;
    }
    // The words go to the error signal before the change settles as not made.
    if (!answer.sent || neverSent(answer.error)) {
        explain(answer, change, [this, change](int code, const QString &words) {
            reportError(code, words);
            change->answered(CServerChange::NotMade);
        });
        return;
    }
    // The server itself answered that it failed (not a gateway for it).
    if (answer.status >= 400 && !helpers::CHttpStatus::isGatewayFailure(answer.status) && !answer.tooLarge) {
        explain(answer, change, [this, change](int code, const QString &words) {
            reportError(code, words);
            change->answered(CServerChange::Refused);
        });
        return;
    }
    // The request went, and what came back does not say how it ended: a cut,
    // no answer within the bound, a gateway's word, an answer that cannot be
    // read. The server may have made the change; a TLS server that closed
    // the plain connection without a word had none of it, though.
    KD_WARN << "the change's answer did not come whole, error:" << answer.error << "status:" << answer.status;
    // (Qt meets such a close as it is about to send the change again, which
    // its body does not allow.)
    const bool closed =
        answer.error == QNetworkReply::RemoteHostClosedError || answer.error == QNetworkReply::ContentReSendError;
    // Status 0 means no HTTP answer came at all. If the probe finds TLS, the plain request never
    // reached an HTTP server, so the change is not made; otherwise it stays unanswered.
    if (closed && answer.status == 0 && answer.url.scheme() == QLatin1String("http")) {
        askForTls(answer.url, s_replyTimeoutMs.load(), change, [this, change](bool tls) {
            if (!tls) {
                change->lostAnswer();
                return;
            }
            KD_WARN << "the server answers in HTTPS only";
            reportError(kNoAnswerErrorCode, m_strSecureAnswerOnlyText);
            change->answered(CServerChange::NotMade);
        });
        return;
    }
    change->lostAnswer();
}

void CUCMApiManager::settleChange(CRestChange *change, bool made, const Made &keep, const QJsonObject &answer)
{
    // The record is kept before the change settles, so whoever the settle signal reaches finds it
    // stored.
    if (made) {
        keep(answer);
    }
    // After a lost answer the outcome counts as found by reading back; otherwise it is the
    // server's answer, and a false made then means NotMade.
    if (change->isUnanswered()) {
        change->found(made);
    } else {
        change->answered(made ? CServerChange::Made : CServerChange::NotMade);
    }
}

QString CUCMApiManager::tokenNow(const QString &sentWith)
{
    // Renewed within the same sign-in (the change ends with the sign-in).
    const QString current = CLoginManager::getInstance().getLoginToken();
    // An empty current token falls back to the one the change was sent with.
    return current.isEmpty() ? sentWith : current;
}

void CUCMApiManager::readBackList(CRestChange *change, const QUrl &url,
                                  void (CUCMApiManager::*store)(const QJsonArray &), SuccessSignal listed,
                                  const std::function<bool()> &holds, const Made &made)
{
    request("GET", url, QByteArray(), change, [this, change, store, listed, holds, made](const CAnswer &answer) {
        QJsonDocument document;
        // Not JSON, or not a list: the question counts as unanswered for the change.
        if (!readAnswer(answer, &document) || !document.isArray()) {
            // A renewed token lets the next question through.
            if (document.object().value(QStringLiteral("errorCode")).toInt() == server::kInvalidToken) {
                reportError(document.object());
            }
            change->notFound();
            return;
        }
        // The list as the server holds it now: the page shows it too.
        (this->*store)(document.array());
        emitQueued(listed);
        // holds() runs on the list just stored, so it judges what the server held at this answer.
        settleChange(change, holds(), made, QJsonObject());
    });
}

void CUCMApiManager::readBack(CRestChange *change, const QString &serverUrl, const QString &token,
                              const Holds<ucmconferenceData> &holds, const Made &made)
{
    readBackList(
        change, restUrl(serverUrl, {QStringLiteral("meetings")}, tokenNow(token), meetingsQuery()),
        &CUCMApiManager::storeConferences, &CUCMApiManager::signal_getConferences_succeed,
        [this, holds] { return holds(m_conferenceList); }, made);
}

void CUCMApiManager::readBack(CRestChange *change, const QString &serverUrl, const QString &token,
                              const Holds<ucmcontactData> &holds, const Made &made)
{
    readBackList(
        change, restUrl(serverUrl, {QStringLiteral("contacts")}, tokenNow(token)), &CUCMApiManager::storeContacts,
        &CUCMApiManager::signal_getContacts_succeed, [this, holds] { return holds(m_contactList); }, made);
}

void CUCMApiManager::reportError(const QJsonObject &error, ErrorReport report)
{
    // A missing or non-number errorCode reads as 0.
    const int code = error.value(QStringLiteral("errorCode")).toInt(0);
    const QString info = error.value(QStringLiteral("errorInfo")).toString();
    KD_WARN << "errorCode:" << code << ", errorInfo:" << info;
    (this->*report)(code, refusalText(code, info));
}

QString CUCMApiManager::refusalText(int code, const QString &info) const
{
    // An unknown code takes the server's own words plus "(%1)" for the code.
    QString text = m_errorTexts.value(code, info + QStringLiteral("(%1)"));
    // Our text for these says that a value was refused; the server's may
    // say which.
    if ((code == server::kInvalidParameter || code == server::kOutOfRange) && !info.trimmed().isEmpty()) {
        // E.g. a parameter refusal with the info "name too long" gives our text, a newline, then
        // that info.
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
        (error.code == errors::kEngineServerUnreachable || error.code == errors::kEngineNameNotResolved ||
         error.code == errors::kEngineNoAnswer)) {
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
    // An empty reason leaves text as it is.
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
    // The number comes from the last participants answer (getParticipants); it is copied now
    // because the signal runs later.
    const QString number = m_strParticipantsNumber;
    QMetaObject::invokeMethod(
        this, [this, number, code, text] { emit signal_getParticipants_meetingEnded(number, code, text); },
        Qt::QueuedConnection);
}

void CUCMApiManager::reportError(int code, const QString &text)
{
    // Queued, so listeners run after the current handler returns, never inside it.
    QMetaObject::invokeMethod(
        this, [this, code, text] { emit signal_ucmapi_error(code, text); }, Qt::QueuedConnection);
}

void CUCMApiManager::emitQueued(SuccessSignal success)
{
    // Queued like the error signal, so stores made in the same handler, before or after this call,
    // are done by the time listeners run.
    QMetaObject::invokeMethod(
        this, [this, success] { emit(this->*success)(); }, Qt::QueuedConnection);
}

void CUCMApiManager::emitQueued(std::function<void()> told)
{
    QMetaObject::invokeMethod(this, std::move(told), Qt::QueuedConnection);
}

void CUCMApiManager::emitQueued(FailureSignal failed, const QString &reason)
{
    QMetaObject::invokeMethod(
        this, [this, failed, reason] { emit(this->*failed)(reason); }, Qt::QueuedConnection);
}

void CUCMApiManager::storeUser(const QJsonObject &json)
{
    // m_userInfo always takes the record; the list entry is replaced only when indexOf finds one
    // equal to it.
    m_userInfo.readJson(json, m_strLastServerUrl);
    const int index = m_userList.indexOf(m_userInfo);
    if (index >= 0) {
        m_userList[index] = m_userInfo;
    }
}

void CUCMApiManager::storeUsers(const QJsonArray &json)
{
    // Each list is replaced whole by the answer's records.
    m_userList = ucmReadList<ucmuserData>(json, m_strLastServerUrl);
}

void CUCMApiManager::storeContacts(const QJsonArray &json)
{
    m_contactList = ucmReadList<ucmcontactData>(json, m_strLastServerUrl);
}

void CUCMApiManager::storeConferences(const QJsonArray &json)
{
    // Meetings are read without the server URL.
    m_conferenceList = ucmReadList<ucmconferenceData>(json);
}

void CUCMApiManager::storeParticipants(const QJsonArray &json)
{
    // Participants also take the last token.
    m_participantList = ucmReadList<ucmParticipantData>(json, m_strLastServerUrl, m_strLastToken);
}

} // namespace models
} // namespace kd_app
