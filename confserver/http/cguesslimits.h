#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "store/cattemptlimiter.h"

namespace confserver {

struct CResult;

// Wrong guesses of a secret, counted twice within a window: for what is
// guessed (an account, a meeting), whoever guesses, so that many clients
// together do not find it; and for who guesses (a client), so that one
// client does not try one secret after another. Over either, even the right
// secret waits.
class CGuessLimits
{
public:
    CGuessLimits(int perSecret, int perGuesser, std::chrono::milliseconds window);

    // The check's answer, or 6609 (status 429) without asking it while the
    // secret or the guesser has used up its guesses, with the time until
    // both have one again; an answer with the code `wrong` counts as a wrong
    // guess for both.
    CResult check(const std::string &secret, const std::string &guesser, int wrong,
                  const std::function<CResult()> &check);
    // Past wrong guesses older than the new window are forgotten at once.
    void setLimit(int perSecret, int perGuesser, std::chrono::milliseconds window);
    void setKeyLimit(size_t keys);

private:
    CAttemptLimiter m_secrets;
    CAttemptLimiter m_guessers;
};

} // namespace confserver
