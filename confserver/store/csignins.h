#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QString>

namespace confserver {

class CStoreClock;

// The sign-in tokens: who each stands for, how long it lives and how long
// its sign-in may be renewed. No lock of its own: the store's lock is held
// around every call, as tokens are read with the users and meetings they
// let in.
class CSignIns
{
public:
    // Live sign-ins of one account; the oldest goes when another is made.
    static constexpr int kPerUser = 32;

    // forgotten: told of each token that goes, for what lives no longer than
    // its sign-in.
    CSignIns(const CStoreClock &clock, std::function<void(const QString &)> forgotten);

    // A token of a sign-in made at signedInMs; 0: a new sign-in, now. It
    // begins with its account's key: "<key>-<random>".
    QString issue(int userId, qint64 signedInMs = 0);
    // The key every live token of one account begins with, so that the
    // front can give an account, not a token, its share of what all share.
    // A key is random and known only to the account's sign-ins; it is made
    // anew once the account has no token left. Empty for a token not so written.
    static QString accountKeyOf(const QString &token);
    // By value: a caller may name the token by an entry this erases.
    void forget(QString token);
    void expire(const QString &token);
    // The token's user; 0 when it is not (or, acceptExpired, no longer
    // renewable but) live.
    int userOf(const QString &token, bool acceptExpired = false) const;
    // The token itself while it lives, else a new one of the same sign-in
    // in its place. The token must be one userOf(token, true) takes.
    QString renewed(const QString &token);
    bool isOnline(int userId) const;
    // The user's tokens, oldest first.
    std::vector<QString> tokensOf(int userId) const;
    int liveCount(int userId) const;
    // Tokens remembered, after those past their renewal went.
    int count();
    void setLifetime(std::chrono::milliseconds lifetime, std::chrono::milliseconds renewal);
    void clear();

private:
    struct CState
    {
        int userId = 0;
        bool expired = false;
        qint64 issuedMs = 0;
        // The sign-in the token was issued for, or renewed from, was made then.
        qint64 signedInMs = 0;
    };

    bool isLive(const CState &state) const;
    // Within its sign-in's lifetime and renewal.
    bool isRenewable(const CState &state) const;
    void forgetOld();

    const CStoreClock &m_clock;
    std::function<void(const QString &)> m_forgotten;
    std::unordered_map<QString, CState> m_tokens;
    // Each user's tokens, oldest first, so that "is this user signed in" does not walk them all.
    std::unordered_map<int, std::vector<QString>> m_userTokens;
    // The key of each account that has tokens.
    std::unordered_map<int, QString> m_accountKeys;
    // Every token by the time of its sign-in, so that old ones are found without walking them all.
    std::set<std::pair<qint64, QString>> m_byAge;
    qint64 m_lifetimeMs = 12 * 3600 * 1000;
    qint64 m_renewalMs = 7 * 24 * 3600 * 1000LL;
};

} // namespace confserver
