#pragma once

#include <deque>
#include <unordered_map>

#include <QHash>
#include <QString>

namespace confserver {

// Who a whiteboard token stands for: a user's device in a meeting.
struct CAcsGrant
{
    int userId = 0;
    int meetingNumber = 0;
    QString deviceId;
    // One participant of the board: the same user on another device is another one.
    QString participant() const { return QStringLiteral("%1/%2").arg(userId).arg(deviceId); }
};

// The whiteboard tokens handed out, until their sign-in goes or others take
// their place. No lock of its own: whether one is good depends on the
// sign-ins and meetings of the store, under the store's lock.
class CBoardTokens
{
public:
    // Tokens of one sign-in: one for each meeting and device it asked for,
    // at most this many; the oldest goes when another is made.
    static constexpr int kPerSignIn = 16;

    struct CState
    {
        CAcsGrant grant;
        QString issuer; // the sign-in token it was issued for
        bool expired = false;
    };

    // Null for a token never issued, or forgotten.
    const CState *find(const QString &jwt) const;
    // The token the grant's user, meeting and device have; empty: none.
    QString ofDevice(const CAcsGrant &grant) const;
    // A new token for the grant, issued for the sign-in `issuer` at nowMs,
    // in place of the device's token and, past kPerSignIn, of the sign-in's oldest.
    QString issue(const CAcsGrant &grant, const QString &issuer, qint64 nowMs);
    // By value: a caller may name the token by an entry this erases.
    void forget(QString jwt);
    void forgetOfSignIn(const QString &issuer);
    void expire(const QString &jwt);
    int count() const;
    void clear();

private:
    std::unordered_map<QString, CState> m_tokens;
    // Each sign-in's whiteboard tokens, oldest first.
    std::unordered_map<QString, std::deque<QString>> m_ofSignIn;
    // The whiteboard token of each user, meeting and device ("user/meeting/device").
    std::unordered_map<QString, QString> m_ofDevice;
};

} // namespace confserver
