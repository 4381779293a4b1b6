#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "store/cattemptlimiter.h"
#include "store/cboardtokens.h"
#include "store/cfeedbackshelf.h"
#include "store/cmeetingbook.h"
#include "store/cparticipantlists.h"
#include "store/cresult.h"
#include "store/crings.h"
#include "store/csignins.h"
#include "store/csipregistrations.h"
#include "store/cstoreclock.h"
#include "store/cupgradeshelf.h"
#include "store/cuserdirectory.h"
#include "store/imeetingendlistener.h"

namespace confserver {

class CUpgradePackage;

// The server's data and rules, as the routes ask for them: the users and
// their contacts (CUserDirectory), sign-ins (CSignIns), meetings
// (CMeetingBook) and who is in them (CParticipantLists), whiteboard tokens
// (CBoardTokens), rings, SIP registrations, feedback and the upgrade on
// offer. Every public call is safe from any HTTP worker thread: what is read
// together shares the store's lock, the rest keep locks of their own.
class CConfStore
{
public:
    CConfStore();

    // Replaces everything with the content of a seed document; false and a
    // reason when it is not one.
    bool loadSeed(const QByteArray &json, QString *error = nullptr);
    bool loadSeedFile(const QString &path, QString *error = nullptr);

    // Issues a token for a user directly (tests, benchmarks).
    QString issueToken(int userId);
    // Whether the REST API takes the token: routes ask before reading a large body.
    bool isTokenLive(const QString &token);
    // The user of a token the REST API takes; 0 for any other.
    int userOfToken(const QString &token);
    // From now on the token is refused with 1010 by the REST API; the
    // engine's token refresh still accepts it and answers a new one.
    void expireToken(const QString &token);
    // A token is refused with 1010 once it is older than `lifetime`; the
    // engine's refresh swaps it for a new one until `lifetime + renewal`
    // after its sign-in (renewals do not move that end), after which every
    // token of that sign-in is forgotten.
    void setTokenLifetime(std::chrono::milliseconds lifetime, std::chrono::milliseconds renewal);
    // Moves the store's clock (tokens' ages, meetings' start) forward, so
    // that tests see a lifetime pass without waiting for it.
    void advanceClock(std::chrono::milliseconds by);
    int tokenCount();
    // Live sign-ins of one account; at most kSessionsPerUser, the oldest
    // goes when another is made.
    static constexpr int kSessionsPerUser = CSignIns::kPerUser;
    int sessionCount(int userId);
    // Whiteboard tokens of one sign-in: one for each meeting and device it
    // asked for, at most this many; the oldest goes when another is made.
    static constexpr int kAcsTokensPerSignIn = CBoardTokens::kPerSignIn;
    // Whiteboard tokens the store remembers.
    int acsTokenCount();
    // Meetings a user may organise that have not ended.
    static constexpr int kMeetingsPerUser = 100;
    // Ended meetings are kept for those still asking about them, the newest
    // of each organiser and in all; older ones are forgotten.
    static constexpr int kEndedMeetingsPerOrganiser = CMeetingBook::kEndedPerOrganiser;
    static constexpr int kEndedMeetings = CMeetingBook::kEndedInAll;
    void setEndedMeetingsKept(int perOrganiser, int inAll);
    // The numbers of meetings that ended or were deleted are kept longer, so
    // that one who dials such a number hears that its meeting is over, not
    // that there never was one: for a week, and the newest so many. A number
    // forgotten goes with what is kept of its meeting.
    static constexpr std::chrono::hours kEndedNumberKeptFor = CMeetingBook::kEndedNumberKeptFor;
    static constexpr int kEndedNumbersKept = CMeetingBook::kEndedNumbersKept;
    void setEndedNumbersKept(int count);
    // Who may be in one meeting (or personal room) at once, the places kept
    // for its organiser and invited members who are not in it yet included.
    static constexpr int kParticipantsPerMeeting = CParticipantLists::kPerMeeting;
    // A joined entry whose engine has not asked the meeting's state for this
    // long leaves the list, as a dropped call would (an engine in a call
    // asks every 2 s). Tests shorten it, or move the clock (advanceClock).
    static constexpr std::chrono::milliseconds kPresenceTimeout = CParticipantLists::kPresenceTimeout;
    void setPresenceTimeout(std::chrono::milliseconds timeout);
    // The meeting number a path's text names: digits only, leading zeros
    // allowed, at most nine of them; false for any other text.
    static bool parseNumber(const QString &text, int *number);
    // Whether the meeting belongs to the token's user: its organiser, one
    // invited or one who joined it.
    bool belongsTo(const QString &token, int meetingNumber);
    // Adds meetings in bulk (benchmarks): applicant and the only invitee is
    // the given user.
    void addGeneratedMeetings(int count, int applicantId);
    // Adds users in bulk (benchmarks, demos) with names that share parts, as
    // real names do; their avatars are made when first asked for.
    void addGeneratedUsers(int count);
    // Sets a meeting's status as the conference side would ("LAUNCHING",
    // "ONGOING", "ENDED" ...); false when there is no such meeting.
    bool setMeetingStatus(int meetingId, const QString &status);
    // Whether the meeting with this number runs now.
    bool isMeetingRunning(int meetingNumber);
    // The boards of a server on this store: a meeting's board is dropped
    // when the meeting stops running, while the boards are there.
    void attachBoards(const std::shared_ptr<IMeetingEndListener> &boards);
    int userCount();
    // The smallest user id, 0 without users.
    int firstUserId();

    // REST API, "/api/rest/v2.0/".
    CResult users(const QString &token);
    CResult user(const QString &token, const QString &id);
    CResult contacts(const QString &token);
    CResult addContact(const QString &token, const QByteArray &body);
    CResult deleteContact(const QString &token, const QString &id);
    CResult meetings(const QString &token);
    CResult addMeeting(const QString &token, const QByteArray &body);
    CResult editMeeting(const QString &token, const QString &id, const QByteArray &body);
    CResult deleteMeeting(const QString &token, const QString &id);
    CResult terminateMeeting(const QString &token, const QString &id);
    CResult participants(const QString &token, const QString &number);
    // The whiteboard token of a running meeting for one of its members on
    // one device; the server remembers it for the board's routes. The same
    // user, meeting and device get the token they have while it is good,
    // else one in its place.
    CResult acsToken(const QString &token, const QString &number, const QString &deviceId,
                     const QString &edgeHost = QStringLiteral("127.0.0.1"));
    // The grant of a whiteboard token that acsToken issued; false for an
    // unknown or expired one, for one whose meeting no longer runs, and for
    // one whose holder left the meeting or whose sign-in ended.
    bool acsGrant(const QString &jwt, CAcsGrant *grant = nullptr);
    // Tests: from now on the whiteboard token is refused.
    void expireAcsToken(const QString &jwt);

    // Engine API, "/api/engine/v1/".
    CResult features();
    CResult login(const QByteArray &body);
    // The user an account name (or mail address) signs in as; 0 for none.
    int accountUserId(const QString &account);
    CResult refreshUser(const QString &token);
    // Body {"displayName"}: the token user's new display name, trimmed, 1 to
    // 128 characters.
    CResult changeDisplayName(const QString &token, const QByteArray &body);
    // Rings an account ({"account", "from", "number", "audioOnly"}); its
    // client takes the call at its next look for incoming calls.
    CResult ring(const QByteArray &body);
    // The call ringing the token's account, once: {"incoming": {...}} or {}.
    CResult takeIncoming(const QString &token);
    // Tests: whether a ring waits for any account's client to take it.
    bool hasWaitingRing() const;
    // An organisation of type "CCM" publishes its own policy (8 to 32
    // characters of two kinds); any other takes what its client's fixed rule
    // lets through: 4 to 16 characters without a space.
    CResult passwordPolicy();
    CResult changePassword(const QString &token, const QByteArray &body);
    CResult uploadAvatar(const QString &token, const QByteArray &image);
    // Pictures (avatars and whiteboard backgrounds) one account may upload
    // within the window; more are refused (6609).
    static constexpr int kPicturesPerUser = 20;
    void setPictureUploadLimit(int pictures, std::chrono::milliseconds window);
    // Counts a picture upload of the user; false once the user has sent as
    // many as it may within the window.
    bool takePictureUpload(int userId);
    // Without a token the upload is kept as anonymous; an unknown token is
    // refused (1010). address: the client's, kept with the upload.
    CResult uploadFeedback(const QString &token, const QString &contact, const QString &description,
                           const QByteArray &archive, const QString &address = QString());
    CResult meetingInfo(const QString &number);
    // What an engine in the meeting asks during its call: {"ended": true}
    // once the meeting was ended or deleted (while its number is kept), else
    // {"ended": false}; a personal room never ends, nor does a person's call
    // number; a number that is none of these is refused (4205). Asked with
    // its participant id, the caller stays listed.
    CResult meetingState(const QString &number, const QString &participantId = QString());
    CResult checkMeetingPassword(const QString &number, const QByteArray &body);
    // Only for those in the meeting: an open meeting's caller, or one who
    // joined it (its participant id) or belongs to it (a member's token).
    CResult meetingParticipants(const QString &number, const QString &token, const QString &participantId);
    // Who is in a meeting, as the server itself sees it (tests, benchmarks).
    CResult peopleIn(const QString &number);
    // SIP accounts: a user's SIP name ("sipAuthName", else "sipUserName")
    // with its "sipPassword"; a user without a SIP password cannot register.
    CResult registerSip(const QByteArray &body);
    CResult unregisterSip(const QByteArray &body);
    bool isSipRegistered(const QString &username);
    // Taking part: a join (token optional: a guest has none) lists the
    // caller among the meeting's participants until the matching leave.
    CResult joinMeeting(const QString &token, const QString &number, const QByteArray &body);
    CResult leaveMeeting(const QString &number, const QByteArray &body);

    // The avatar of a user as JPEG data; empty when the user is unknown.
    QByteArray avatar(int userId);
    // The avatar of the token's user; empty when the token is unknown.
    QByteArray avatarOfToken(const QString &token);
    // Uploads received since the server started.
    int feedbackCount();
    // The uploads kept, oldest first, their archives read back from disk.
    std::vector<CFeedbackRecord> feedbacks();
    // Uploads are kept on disk, there (else in a temporary folder of the
    // store's own): feedback-<id>.zip and feedback-<id>.json, numbered on
    // after the uploads the folder already holds. Those count as kept
    // uploads, the oldest first: a server run on the folder again keeps
    // within the limits below what earlier runs left there.
    void setFeedbackFolder(const QString &folder);
    // Only the newest uploads are kept, at most `count` of them and `bytes`
    // of archives together (the newest always); older ones are removed.
    void setFeedbackLimits(int count, qint64 bytes);
    // The anonymous uploads kept, with their address and time, oldest first.
    std::vector<CFeedbackRecord> anonymousFeedbacks();
    // Removes the files the store made for itself (its temporary feedback
    // folder, with what it holds) before the process ends without its
    // destructors; uploads after it are not stored.
    void removeOwnFiles();

    // The upgrade on offer: a version, and the package under /download/<name>
    // with its checksum beside it ("<name>.sha256"). Without a name it
    // offers the version only.
    void publishUpgrade(const QString &version, const QString &packageName = QString(),
                        const QByteArray &package = QByteArray());
    void publishUpgrade(const QString &version, const QString &packageName,
                        const std::shared_ptr<const CUpgradePackage> &package);
    // Tests: another checksum line, or none at all.
    void setUpgradeChecksum(const QByteArray &line, bool published = true);
    void setUpgradeUrlAbsolute(bool absolute);
    CUpgradeOffer upgradeOffer();

private:
    bool isOnline(int userId) const { return m_signIns.isOnline(userId); }
    int userOf(const QString &token, bool acceptExpired = false) const
    {
        return m_signIns.userOf(token, acceptExpired);
    }
    bool isAcsLive(const CBoardTokens::CState &state) const;
    // The meeting's board is dropped on every server of this store.
    void dropBoards(const QJsonObject &meeting);
    CResult tokenError() const;
    // The meeting of an edit, delete or terminate, when the token's user may change it.
    CResult ownedMeeting(const QString &token, const QString &id, int *userId, int *meetingId) const;
    // The same, and the meeting has not ended.
    CResult editableMeeting(const QString &token, const QString &id, int *userId, int *meetingId) const;
    // The entry with the caller's participant id (0: none) is marked "self".
    CResult participantsOf(const QString &number, double callerId = 0) const;
    QJsonArray participantsJson(const QJsonArray &entries, double callerId = 0) const;
    // A join of a user's personal room (owner), which has no meeting record.
    CResult joinRoom(const QString &number, int owner, int userId, const QString &deviceId, const QJsonObject &request);
    // The list entry of one who joins, with a new participant id.
    QJsonObject joinedEntry(int userId, const QString &deviceId, const QJsonObject &request) const;
    // The engine API's refusal for a number that is no meeting one can take
    // part in: one that is over, or one there never was (or long forgotten).
    CResult meetingGone(int number);
    // Organiser, invited or joined: who may see a meeting's people and board.
    bool isMember(const QJsonObject &meeting, int userId) const;

    // The store's lock: held around what is read and changed together
    // (users, sign-ins, meetings and their lists, whiteboard tokens); the
    // parts that share nothing with those keep their own.
    mutable std::mutex m_mutex;
    CStoreClock m_clock;
    CUserDirectory m_directory;
    CBoardTokens m_boardTokens;
    CSignIns m_signIns{m_clock, [this](const QString &token) { m_boardTokens.forgetOfSignIn(token); }};
    CMeetingBook m_meetings{m_clock};
    CParticipantLists m_lists{m_clock};
    // The boards of the servers on this store, while they run.
    std::vector<std::weak_ptr<IMeetingEndListener>> m_boards;
    CRings m_rings;
    CSipRegistrations m_sipRegistrations;
    CFeedbackShelf m_feedback;
    CUpgradeShelf m_upgrade;
    CAttemptLimiter m_pictureUploads{kPicturesPerUser, std::chrono::minutes(1)};
};

} // namespace confserver
