#pragma once

#include <atomic>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include "engine/kdtypes.h"
#include "models/ucmdata.h"

class QNetworkReply;

namespace kd_app {
namespace models {

// Client of the conference-management server's REST API ("v2.0"): users,
// contacts, meetings and the participants of a running meeting. Every call
// blocks in a local event loop for at most kReplyTimeoutMs, then results
// arrive as queued signals; errors as signal_ucmapi_error. Its requests take
// their turns on the graphical side's one connection to the server
// (helpers::CNetworkLine).
class CUCMApiManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReplyTimeoutMs = 5000;
    // Far above the largest list the server keeps (a user's meetings list
    // is about 1.25 MB at its fullest); a longer answer is none of its.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
    // Not a server code: the server's certificate could not be verified.
    static constexpr int kCertificateErrorCode = 6;
    // Not a server code: a change the user asked for got no answer (the
    // server is down, did not answer in time or cut the connection).
    static constexpr int kNoAnswerErrorCode = 7;

    static CUCMApiManager *getInstance();
    ~CUCMApiManager() override;
    // Tests on a busy machine give a reply more time than a user would wait,
    // so that what they wait for is not the clock.
    static void setReplyTimeout(int milliseconds) { s_replyTimeoutMs = milliseconds; }

    void getUsers(const QString &serverUrl, const QString &token);
    void getUser(const QString &serverUrl, const QString &token, const QString &userId);
    void getContacts(const QString &serverUrl, const QString &token);
    void postContact(const QString &serverUrl, const QString &token, const int &userId);
    void deleteContact(const QString &serverUrl, const QString &token, const QString &contactId, const QString &userId);
    void getConferences(const QString &serverUrl, const QString &token);
    void postConference(const QString &serverUrl, const QString &token, const ucmconferenceParam &conference);
    void putConference(const QString &serverUrl, const QString &token, const ucmconferenceParam &conference);
    void deleteConference(const QString &serverUrl, const QString &token, const QString &meetingId);
    void terminateConference(const QString &serverUrl, const QString &token, const QString &meetingId);
    // Takes the conference number of the current call; a dial string's
    // "*password" and "@server" are left out of the request.
    void getParticipants(const QString &serverUrl, const QString &token, const QString &meetingId);

    QList<ucmuserData> &getUserList() { return m_userList; }
    ucmuserData &getUserInfo() { return m_userInfo; }
    QList<ucmcontactData> &getContactList() { return m_contactList; }
    ucmcontactData &getAddedContact() { return m_addedContact; }
    QString &getDeletedContactId() { return m_strDeletedContactUserId; }
    QList<ucmconferenceData> &getConferenceList() { return m_conferenceList; }
    QList<ucmParticipantData> &getParticipantList() { return m_participantList; }

    void clearUserList() { m_userList.clear(); }
    void clearContactList() { m_contactList.clear(); }
    // A call's list is no longer ours once the call has ended.
    void clearParticipantList() { m_participantList.clear(); }
    void removeContactById(int userId);

    // What the user reads when a change got no answer, code included.
    QString noAnswerText() const { return m_strNoAnswerText.arg(kNoAnswerErrorCode); }
    // Why the engine's work at the server failed, in the words a change of
    // this client's gives: the server did not answer (also over the other
    // scheme, or behind a gateway), its certificate was refused, or the
    // server's own refusal. Empty when there is nothing better to say than
    // that it failed.
    QString failureText(const kd::engine::KDError &error) const;
    // What failed (text), then why on a line of its own where failureText
    // knows.
    QString withFailureText(const QString &text, const kd::engine::KDError &error) const;

    static QByteArray buildPostConferenceJson(const ucmconferenceParam &conference);
    static QByteArray buildPutConferenceJson(const ucmconferenceParam &conference);
    static QByteArray buildPostContactJson(int userId);
    // The meeting number of a dial string: "80001*4711@host" gives "80001".
    static QString meetingNumberOf(const QString &dialString);
    // The address of a REST resource under serverUrl, each piece encoded on
    // its own, the token and the extra items in the query.
    static QUrl restUrl(const QString &serverUrl, const QStringList &path, const QString &token,
                        const QUrlQuery &extra = QUrlQuery());

signals:
    void signal_getUsers_succeed();
    void signal_getUser_succeed();
    void signal_getContacts_succeed();
    void signal_addContact_succeed();
    void signal_deleteContact_succeed();
    void signal_getConferences_succeed();
    void signal_addConference_succeed();
    void signal_putConference_succeed();
    void signal_deleteConference_succeed();
    void signal_terminateConference_succeed();
    void signal_getParticipants_succeed();
    void signal_ucmapi_error(int errorCode, QString errorInfo);
    // The meetings list could not be read: no answer, not the list, or the
    // server failed (its refusals come as signal_ucmapi_error). The list
    // read before stays; the words say why, code included.
    void signal_getConferences_failed(QString reason);
    // The participant poll's meeting has ended or is gone (3070, 3010): news
    // for the call in it, so not reported as an error as well.
    void signal_getParticipants_meetingEnded(QString meetingNumber, int errorCode, QString errorInfo);

public slots:
    void slotOnLanguageChanged();

    void slot_ReplyFinished_users(QNetworkReply *reply);
    void slot_ReplyFinished_user(QNetworkReply *reply);
    void slot_ReplyFinished_contacts(QNetworkReply *reply);
    void slot_ReplyFinished_contactPost(QNetworkReply *reply);
    void slot_ReplyFinished_contactDelete(QNetworkReply *reply);
    void slot_ReplyFinished_conferences(QNetworkReply *reply);
    void slot_ReplyFinished_conferencePost(QNetworkReply *reply);
    void slot_ReplyFinished_conferencePut(QNetworkReply *reply);
    void slot_ReplyFinished_conferenceDelete(QNetworkReply *reply);
    void slot_ReplyFinished_conferenceTerminate(QNetworkReply *reply);
    void slot_ReplyFinished_participants(QNetworkReply *reply);

private:
    static inline std::atomic<int> s_replyTimeoutMs{kReplyTimeoutMs};
    enum Operation {
        OpUsers,
        OpUser,
        OpContacts,
        OpContactPost,
        OpContactDelete,
        OpConferences,
        OpConferencePost,
        OpConferencePut,
        OpConferenceDelete,
        OpConferenceTerminate,
        OpParticipants,
        OpCount
    };
    using SuccessSignal = void (CUCMApiManager::*)();
    using FailureSignal = void (CUCMApiManager::*)(QString);
    using ErrorReport = void (CUCMApiManager::*)(int, const QString &);

    CUCMApiManager();

    // False when nothing may be sent: a blank token or a blank id.
    bool prepare(const QString &serverUrl, const QString &token, const QString &requiredId = QStringLiteral("-"));
    void send(Operation operation, const QByteArray &verb, const QUrl &url, const QByteArray &body = QByteArray());

    // Reads the reply; false (and already reported) unless it is JSON.
    bool readReply(QNetworkReply *reply, QJsonDocument *document);
    // A reply without a usable answer; a change the user asked for must not
    // end without a word, a fetch is simply asked again later.
    void reportUnanswered(QNetworkReply *reply, bool userChange);
    // Why a reply has no usable answer: the code and the words ("%1" in
    // them stands for the code).
    QPair<int, QString> unansweredReason(QNetworkReply *reply) const;
    void finishObjectReply(QNetworkReply *reply, SuccessSignal success,
                           void (CUCMApiManager::*store)(const QJsonObject &), bool userChange = false);
    // A list that cannot be read is told through failed, where the list
    // has one; the list read before stays.
    void finishListReply(QNetworkReply *reply, SuccessSignal success, void (CUCMApiManager::*store)(const QJsonArray &),
                         ErrorReport report = &CUCMApiManager::reportError, FailureSignal failed = nullptr);
    void reportError(const QJsonObject &error, ErrorReport report = &CUCMApiManager::reportError);
    // The words of the server's refusal with that code and text; "%1" in
    // them stands for the code.
    QString refusalText(int code, const QString &info) const;
    void reportError(int code, const QString &text);
    void reportParticipantsError(int code, const QString &text);
    void emitQueued(SuccessSignal success);
    void emitQueued(FailureSignal failed, const QString &reason);

    void storeUser(const QJsonObject &json);
    void storeAddedContact(const QJsonObject &json);
    void storeUsers(const QJsonArray &json);
    void storeContacts(const QJsonArray &json);
    void storeConferences(const QJsonArray &json);
    void storeParticipants(const QJsonArray &json);

    QList<ucmuserData> m_userList;
    ucmuserData m_userInfo;
    QList<ucmcontactData> m_contactList;
    ucmcontactData m_addedContact;
    QString m_strDeletedContactUserId;
    QList<ucmconferenceData> m_conferenceList;
    QList<ucmParticipantData> m_participantList;
    QString m_strLastServerUrl;
    QString m_strLastToken;
    bool m_bUsersInFlight = false;
    bool m_bContactsInFlight = false;
    bool m_bConferencesInFlight = false;
    bool m_bParticipantsInFlight = false;
    // The meeting of the participant request under way.
    QString m_strParticipantsNumber;
    QMap<int, QString> m_errorTexts;
    QString m_strCertificateErrorText;
    QString m_strNoSecureAnswerText;
    QString m_strSecureAnswerOnlyText;
    QString m_strNoAnswerText;
    QString m_strUnreadableAnswerText;
    QString m_strServerFailedText;
};

} // namespace models
} // namespace kd_app
