/*
 * Puts a secret check behind two CAttemptLimiter counts that share one window: one per secret and
 * one per guesser.
 */
#include "http/cguesslimits.h"

#include <algorithm>

#include "store/cresult.h"

namespace confserver {

CGuessLimits::CGuessLimits(int perSecret, int perGuesser, std::chrono::milliseconds window)
    : m_secrets(perSecret, window), m_guessers(perGuesser, window)
{
}

CResult CGuessLimits::check(const std::string &secret, const std::string &guesser, int wrong,
                            const std::function<CResult()> &check)
{
    // The longer of the two waits decides, so the check runs only when both limiters allow it.
    const std::chrono::milliseconds wait = std::max(m_secrets.waitOf(secret), m_guessers.waitOf(guesser));
    if (wait.count() > 0) {
        return CResult::tooMany(QStringLiteral("Too many wrong passwords, try again later"), wait);
    }
    const CResult result = check();
    // Only the code `wrong` counts as a guess; success and every other error leave both counts as
    // they were.
    if (result.errorCode == wrong) {
        m_secrets.failed(secret);
        m_guessers.failed(guesser);
    }
    return result;
}

void CGuessLimits::setLimit(int perSecret, int perGuesser, std::chrono::milliseconds window)
{
    m_secrets.setLimit(perSecret, window);
    m_guessers.setLimit(perGuesser, window);
}

void CGuessLimits::setKeyLimit(size_t keys)
{
    m_secrets.setKeyLimit(keys);
    m_guessers.setKeyLimit(keys);
}

} // namespace confserver
