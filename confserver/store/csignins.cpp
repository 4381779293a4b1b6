#include "store/csignins.h"

#include <algorithm>

#include <QByteArray>
#include <QRandomGenerator>

#include "store/cstoreclock.h"

namespace confserver {

CSignIns::CSignIns(const CStoreClock &clock, std::function<void(const QString &)> forgotten)
    : m_clock(clock), m_forgotten(std::move(forgotten))
{
}

namespace {

QString randomHex(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    for (char &c : random) {
        c = char(QRandomGenerator::system()->bounded(256));
    }
    return QString::fromLatin1(random.toHex());
}

} // namespace

QString CSignIns::accountKeyOf(const QString &token)
{
    const int dash = token.indexOf(QLatin1Char('-'));
    return dash > 0 ? token.left(dash) : QString();
}

QString CSignIns::issue(int userId, qint64 signedInMs)
{
    const qint64 now = m_clock.nowMs();
    // An account signed in on more devices than anybody has loses its
    // oldest sign-in, so that the account's sign-ins stay few.
    const auto own = m_userTokens.find(userId);
    if (own != m_userTokens.end() && own->second.size() >= size_t(kPerUser)) {
        forget(own->second.front());
    }
    QString &key = m_accountKeys[userId];
    if (key.isEmpty()) {
        key = randomHex(8);
    }
    const QString token = key + QLatin1Char('-') + randomHex(16);
    m_tokens[token] = CState{userId, false, now, signedInMs ? signedInMs : now};
    m_byAge.emplace(m_tokens[token].signedInMs, token);
    m_userTokens[userId].push_back(token);
    // Every sign-in adds a token: those past their renewal go, oldest
    // first, so a server that runs for weeks neither grows nor slows down.
    forgetOld();
    return token;
}

void CSignIns::forget(QString token)
{
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        return;
    }
    m_byAge.erase({found->second.signedInMs, token});
    std::vector<QString> &own = m_userTokens[found->second.userId];
    own.erase(std::remove(own.begin(), own.end(), token), own.end());
    if (own.empty()) {
        m_userTokens.erase(found->second.userId);
        m_accountKeys.erase(found->second.userId);
    }
    m_tokens.erase(found);
    m_forgotten(token);
}

void CSignIns::expire(const QString &token)
{
    auto found = m_tokens.find(token);
    if (found != m_tokens.end()) {
        found->second.expired = true;
    }
}

int CSignIns::userOf(const QString &token, bool acceptExpired) const
{
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        return 0;
    }
    const CState &state = found->second;
    if (!isLive(state) && (!acceptExpired || !isRenewable(state))) {
        return 0;
    }
    return state.userId;
}

QString CSignIns::renewed(const QString &token)
{
    const CState &state = m_tokens.at(token);
    if (isLive(state)) {
        return token;
    }
    // The new token lives until the sign-in's renewal ends, not a whole
    // renewal from now: renewed again and again, a token taken once would
    // live for ever.
    const int userId = state.userId;
    const qint64 signedInMs = state.signedInMs;
    forget(token);
    return issue(userId, signedInMs);
}

bool CSignIns::isOnline(int userId) const
{
    // Sign-ins are kept in the order they were made: the newest one not
    // ended by hand tells whether any is live.
    const auto own = m_userTokens.find(userId);
    if (own == m_userTokens.end()) {
        return false;
    }
    for (auto token = own->second.rbegin(); token != own->second.rend(); ++token) {
        const CState &state = m_tokens.at(*token);
        if (!state.expired) {
            return isLive(state);
        }
    }
    return false;
}

std::vector<QString> CSignIns::tokensOf(int userId) const
{
    const auto own = m_userTokens.find(userId);
    return own == m_userTokens.end() ? std::vector<QString>() : own->second;
}

int CSignIns::liveCount(int userId) const
{
    const std::vector<QString> own = tokensOf(userId);
    return int(std::count_if(own.begin(), own.end(), [this](const QString &token) {
        const auto state = m_tokens.find(token);
        return state != m_tokens.end() && isLive(state->second);
    }));
}

int CSignIns::count()
{
    forgetOld();
    return int(m_tokens.size());
}

bool CSignIns::isLive(const CState &state) const
{
    return !state.expired && m_clock.nowMs() - state.issuedMs < m_lifetimeMs && isRenewable(state);
}

bool CSignIns::isRenewable(const CState &state) const
{
    return m_clock.nowMs() - state.signedInMs < m_lifetimeMs + m_renewalMs;
}

void CSignIns::forgetOld()
{
    const qint64 oldest = m_clock.nowMs() - m_lifetimeMs - m_renewalMs;
    while (!m_byAge.empty() && m_byAge.begin()->first < oldest) {
        forget(m_byAge.begin()->second);
    }
}

void CSignIns::setLifetime(std::chrono::milliseconds lifetime, std::chrono::milliseconds renewal)
{
    m_lifetimeMs = lifetime.count();
    m_renewalMs = renewal.count();
    forgetOld();
}

void CSignIns::clear()
{
    m_tokens.clear();
    m_byAge.clear();
    m_userTokens.clear();
    m_accountKeys.clear();
}

} // namespace confserver
