#pragma once

#include <atomic>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "engine/kdtypes.h"
#include "models/csigninaccount.h"
#include "models/ucmdata.h"

class QJsonArray;
class QJsonDocument;
class QJsonObject;
class QNetworkReply;

namespace kd_app {
namespace models {

class CRestChange;
class CServerChange;

// Client of the conference-management server's REST API ("v2.0"): users,
// contacts, meetings and the participants of a running meeting. Nothing
// waits for an answer: each request goes out, and its answer is taken when
// it comes, cached where it is a list, and told by queued signals; errors
// as signal_ucmapi_error. A list is asked for once at a time. A change
// (a meeting made, edited, deleted or ended, a contact added or removed)
// is followed to the outcome the server reached by the CServerChange the
// call returns: a change whose answer does not come is never told as
// failed; the client asks the server what it holds instead. The requests
// take their turns on the graphical side's one connection to each server
// (helpers::CNetworkLine), and no change is sent twice.
class CUCMApiManager : public QObject
{
    Q_OBJECT

public:
    // The time a request keeps its turn on the connection: a request that
    // has not been answered by then lets the next one go beside it.
    static constexpr int kReplyTimeoutMs = 5000;
    // The longest a request waits for its answer: a little more than a front
    // before the server waits for it (30 s), so that behind a front the
    // front's own word comes first. A list that gets none by then is asked
    // for again later; a change is read back from the server.
    static constexpr int kAnswerBoundMs = 35000;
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
    // Tests of a server that never answers wait less than a user would.
    static void setAnswerBound(int milliseconds) { s_answerBoundMs = milliseconds; }

    void getUsers(const QString &serverUrl, const QString &token);
    void getUser(const QString &serverUrl, const QString &token, const QString &userId);
    void getContacts(const QString &serverUrl, const QString &token);
    // The changes: each returns the change sent, or null when none was (a
    // blank token or id, or another change of the same subject unsettled).
    CServerChange *postContact(const QString &serverUrl, const QString &token, const int &userId);
    CServerChange *deleteContact(const QString &serverUrl, const QString &token, const QString &contactId,
                                 const QString &userId);
    void getConferences(const QString &serverUrl, const QString &token);
    CServerChange *postConference(const QString &serverUrl, const QString &token, const ucmconferenceParam &conference);
    CServerChange *putConference(const QString &serverUrl, const QString &token, const ucmconferenceParam &conference);
    CServerChange *deleteConference(const QString &serverUrl, const QString &token, const QString &meetingId);
    CServerChange *terminateConference(const QString &serverUrl, const QString &token, const QString &meetingId);
    // The user's picture as the server holds it now (at its record's image
    // address), for done; answered is false when the server did not give it.
    void readUserPicture(const QString &serverUrl, const QString &token, const QString &userId, QObject *owner,
                         std::function<void(bool answered, const QByteArray &picture)> done);
    // Takes the conference number of the current call; a dial string's
    // "*password" and "@server" are left out of the request.
    void getParticipants(const QString &serverUrl, const QString &token, const QString &meetingId);

    // A read of the users, the contacts or the meetings is under way.
    bool listsUnderWay() const { return m_bUsersInFlight || m_bContactsInFlight || m_bConferencesInFlight; }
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

private:
    static inline std::atomic<int> s_replyTimeoutMs{kReplyTimeoutMs};
    static inline std::atomic<int> s_answerBoundMs{kAnswerBoundMs};
    using SuccessSignal = void (CUCMApiManager::*)();
    using FailureSignal = void (CUCMApiManager::*)(QString);
    using ErrorReport = void (CUCMApiManager::*)(int, const QString &);

    // What came back for a request, read off its reply.
    struct CAnswer
    {
        // The request got its turn and went out.
        bool sent = false;
        int error = 0; // QNetworkReply::NetworkError
        int status = 0;
        QUrl url;
        QByteArray body;
        bool certificateRefused = false;
        bool tooLarge = false;
    };
    using Answered = std::function<void(const CAnswer &answer)>;
    // Why an answer is of no use: the code and the words ("%1" in them
    // stands for the code).
    using Told = std::function<void(int code, const QString &words)>;
    // Whether the list the server holds has the change.
    template <typename Record> using Holds = std::function<bool(const QList<Record> &list)>;

    CUCMApiManager();

    // False when nothing may be sent: a blank token or a blank id.
    bool prepare(const QString &serverUrl, const QString &token, const QString &requiredId = QStringLiteral("-"));
    // Sends the request once it has its turn on the connection; answered
    // gets what came back (or that it never went, within the answer's
    // bound), unless owner is gone by then.
    void request(const QByteArray &verb, const QUrl &url, const QByteArray &body, QObject *owner, Answered answered);
    // Sends a list request of one kind at a time: inFlight is set until its answer.
    void requestList(bool *inFlight, const QUrl &url, Answered answered);

    // The answer as JSON; false unless it is the server's (a gateway's page
    // and a failed handshake are not).
    bool readAnswer(const CAnswer &answer, QJsonDocument *document) const;
    // Why the answer is of no use, told once it is known (asking whether a
    // TLS server listens where a plain one did not answer takes a while).
    void explain(const CAnswer &answer, QObject *owner, Told told);
    void finishObject(const CAnswer &answer, SuccessSignal success, void (CUCMApiManager::*store)(const QJsonObject &));
    // A list that cannot be read is told through failed, where the list
    // has one; the list read before stays.
    void finishList(const CAnswer &answer, SuccessSignal success, void (CUCMApiManager::*store)(const QJsonArray &),
                    ErrorReport report = &CUCMApiManager::reportError, FailureSignal failed = nullptr);

    // What is kept of a change made, and told of it (its success signal);
    // the answer is empty when the change was read back.
    using Made = std::function<void(const QJsonObject &answer)>;
    // A change: made, refused, never sent or unsettled, from its answer.
    void sendChange(CRestChange *change, const QByteArray &verb, const QUrl &url, const QByteArray &body,
                    const Made &made);
    void finishChange(CRestChange *change, const CAnswer &answer, const Made &made);
    void settleChange(CRestChange *change, bool made, const Made &keep, const QJsonObject &answer);
    // A change of the meetings or the contacts, sent with verb to url; when
    // its answer does not say how it ended, the server's list of them is
    // read back, and holds tells whether the change is there.
    template <typename Record>
    CServerChange *listedChange(int kind, const QString &subject, const QString &name, const QByteArray &verb,
                                const QUrl &url, const QByteArray &body, const QString &serverUrl, const QString &token,
                                const Holds<Record> &holds, const Made &made);
    // Asks the server for its list of the meetings or the contacts, and
    // finds there whether it holds the change.
    void readBack(CRestChange *change, const QString &serverUrl, const QString &token,
                  const Holds<ucmconferenceData> &holds, const Made &made);
    void readBack(CRestChange *change, const QString &serverUrl, const QString &token,
                  const Holds<ucmcontactData> &holds, const Made &made);
    // Reads the list at url back for the change: kept with store and told
    // by listed, as every read of the list is; holds then looks in what
    // was kept.
    void readBackList(CRestChange *change, const QUrl &url, void (CUCMApiManager::*store)(const QJsonArray &),
                      SuccessSignal listed, const std::function<bool()> &holds, const Made &made);
    // The token of the change's sign-in now: it may have been renewed
    // since the change was sent.
    static QString tokenNow(const QString &sentWith);
    // The meeting's title, or the user's name, as the cached lists know them.
    QString meetingName(int id) const;
    QString userName(int userId) const;

    void reportError(const QJsonObject &error, ErrorReport report = &CUCMApiManager::reportError);
    // The words of the server's refusal with that code and text; "%1" in
    // them stands for the code.
    QString refusalText(int code, const QString &info) const;
    void reportError(int code, const QString &text);
    void reportParticipantsError(int code, const QString &text);
    void emitQueued(SuccessSignal success);
    void emitQueued(FailureSignal failed, const QString &reason);
    // Runs told from the event queue: a success whose receivers read what
    // it left (the added contact) finds it as this change left it.
    void emitQueued(std::function<void()> told);

    void storeUser(const QJsonObject &json);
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
    // Whose sign-in the requests under way were asked in, and how many
    // sign-ins ended while requests were under way.
    CSignInAccount m_listsAccount;
    quint64 m_nListsGeneration = 0;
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
