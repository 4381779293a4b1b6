#pragma once

#include <string>

#include "engine/kdtypes.h"
#include "kdsdkcontrol.h"

namespace kd {
namespace sdk {

// How one piece of work on the conference-management side ended: the result
// code the engine's operation returns, and how the error event that reports
// it reads (type, code and words), so that the user is told who refused and
// why. Both backends describe their failures with it, so the client hears
// the same whichever backend served.
class COutcome
{
public:
    // Success.
    COutcome() = default;
    // The engine's own result code, with the event its kind of failure gives.
    COutcome(int result);

    // The server answered with its own error code and text; for too many
    // attempts, with the seconds it says to wait (0: it did not say).
    static COutcome refused(int serverCode, const std::string &serverText, int retryAfterSeconds = 0);
    // Nothing answered, and the request never reached the server: the
    // connection was refused or could not be made in time.
    static COutcome unreachable(const std::string &detail);
    // As unreachable, but the request went out: the answer did not come in
    // time, the connection was cut, a gateway gave up on the server behind
    // it. The server may have done what was asked.
    static COutcome unanswered(const std::string &detail);
    static COutcome unresolved(const std::string &host);
    // Asked over HTTPS, the server did not make a secure connection: it
    // counts as unreachable, but the user is told it was HTTPS that failed.
    static COutcome notSecure();
    // Asked over plain HTTP, the server speaks HTTPS on that port: as
    // unreachable, but the user is told the server answered in HTTPS.
    static COutcome secureOnly();
    // Something answered, but not with the engine API.
    static COutcome invalidServer(const std::string &detail);
    // Something went wrong that has no better name.
    static COutcome failed(const std::string &detail);
    // The server's certificate does not verify, and why.
    static COutcome untrusted(const std::string &reason);
    // The meeting is over: the user hears it as of a call whose meeting ended.
    static COutcome meetingEnded();

    bool ok() const { return m_result == KD_OK; }
    int result() const { return m_result; }
    int errorType() const { return m_type; }
    int errorCode() const { return m_code; }
    const std::string &text() const { return m_text; }
    // The request went out, and no answer came (unanswered).
    bool mayHaveArrived() const { return m_bMayHaveArrived; }

    kd::engine::KDError toError(const std::string &action) const;
    // One line for the engine's log.
    std::string describe() const;

private:
    COutcome(int result, int type, int code, const std::string &text);

    int m_result = KD_OK;
    int m_type = KD_ERROR_TYPE_OTHER;
    int m_code = 0;
    std::string m_text;
    int m_retryAfter = 0;
    bool m_bMayHaveArrived = false;
};

} // namespace sdk
} // namespace kd
