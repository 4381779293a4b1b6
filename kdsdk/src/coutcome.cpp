/*
 * Builds COutcome values in two ways. A bare engine result goes through eventOf, which picks the
 * event's type, code and default words. A server refusal goes through resultOfServerCode, which
 * maps the server's code to an engine result while the event keeps the server's own code and text.
 * Named factories build transport, certificate and meeting-end failures with a fixed type and
 * code, some adding the caller's detail to the text. toError turns any outcome into a KDError for
 * a named action, and describe flattens it into one log line.
 */
#include "coutcome.h"

namespace kd {
namespace sdk {

namespace {

// text always points at one of eventOf's string literals, so it stays valid after eventOf returns.
struct CEventOf
{
    int type;
    int code;
    const char *text;
};

// The event an engine result reports when nothing more precise is known.
// A refusal the model answers for a server comes out as that server's code.
CEventOf eventOf(int result)
{
    switch (result) {
    case KD_OK:
        // These three values match the header's member defaults, so COutcome(KD_OK) holds the same
        // state as COutcome().
        return {KD_ERROR_TYPE_OTHER, 0, ""};
    case KD_ERR_INVALID_ARGUMENT:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_BAD_PARAMETER, "bad parameter"};
    case KD_ERR_SERVER_UNREACHABLE:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_SERVER_UNREACHABLE, "server unreachable"};
    case KD_ERR_NO_ANSWER:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NO_ANSWER, "no answer"};
    case KD_ERR_AUTH_FAILED:
        // Reads as the server's refusal even when the engine produced this result itself, the same
        // event kind a server's wrong-credentials code leads to.
        return {KD_ERROR_TYPE_SERVER, KD_SERVER_ERROR_WRONG_CREDENTIALS, "Invalid username or password"};
    case KD_ERR_NOT_SIGNED_IN:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NOT_SIGNED_IN, "not signed in"};
    case KD_ERR_NO_CALL:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NOT_IN_CONFERENCE, "not in a call"};
    case KD_ERR_MEETING_NOT_FOUND:
        return {KD_ERROR_TYPE_SERVER, KD_SERVER_ERROR_MEETING_UNAVAILABLE, "The meeting does not exist or has ended"};
    case KD_ERR_MEETING_PASSWORD:
        return {KD_ERROR_TYPE_SERVER, KD_SERVER_ERROR_WRONG_MEETING_PASSWORD, "Wrong meeting password"};
    case KD_ERR_NO_FEATURE_RECORD:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_INVALID_SERVER, "the server has no engine API"};
    case KD_ERR_NOT_INITIALIZED:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NOT_INITIALIZED, "engine not initialised"};
    case KD_ERR_REMOTE_HANGUP:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_REMOTE_HANGUP, "the far end hung up"};
    case KD_ERR_DECLINED:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_REMOTE_BUSY, "the far end declined"};
    case KD_ERR_UNTRUSTED_SERVER:
        return {KD_ERROR_TYPE_OTHER, KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE, "The server's certificate is not trusted."};
    case KD_ERR_NAME_NOT_RESOLVED:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NAME_NOT_RESOLVED, "the server's name does not resolve"};
    // Both results give the same internal code; only the words tell a busy engine from an unusable
    // file.
    case KD_ERR_BUSY:
    case KD_ERR_FILE:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_INTERNAL, result == KD_ERR_BUSY ? "busy" : "file not usable"};
    // Any result without its own case reads as an unknown engine failure with the single word
    // "failed".
    default:
        return {KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_UNKNOWN, "failed"};
    }
}

// What the engine's operation returns when the server refused with its code.
int resultOfServerCode(int serverCode)
{
    namespace server = kd::protocol::server;
    // Several server codes fold into one engine result; refused keeps the server's code in the
    // event, so the detail is not lost. For example, kMeetingEnded gives KD_ERR_MEETING_NOT_FOUND
    // while the event still carries kMeetingEnded.
    switch (serverCode) {
    case server::kInvalidToken:
        return KD_ERR_NOT_SIGNED_IN;
    case server::kInvalidParameter:
    case server::kOutOfRange:
    case server::kPasswordPolicy:
        return KD_ERR_INVALID_ARGUMENT;
    case server::kNoPermission:
    case server::kAccountLocked:
    case server::kAccountUnused:
        return KD_ERR_NOT_PERMITTED;
    case server::kInvalidLogin:
    case server::kWrongPassword:
    case server::kWrongCredentials: // a wrong old password
        return KD_ERR_AUTH_FAILED;
    case server::kMeetingMissing:
    case server::kMeetingEnded:
    case server::kMeetingUnavailable:
        return KD_ERR_MEETING_NOT_FOUND;
    case server::kWrongMeetingPassword:
    case server::kWrongMeetingRoomPassword:
    case server::kMeetingPasswordRequired:
        return KD_ERR_MEETING_PASSWORD;
    // An unlisted server code still yields a usable outcome: the result is generic, but refused
    // reports the server's code and text unchanged.
    default:
        return KD_ERR_GENERIC;
    }
}

} // namespace

COutcome::COutcome(int result) : m_result(result)
{
    // The retry wait stays 0 and the may-have-arrived flag stays false, so outcomes built from a
    // bare result never carry either.
    const CEventOf event = eventOf(result);
    m_type = event.type;
    m_code = event.code;
    m_text = event.text;
}

// Private, for the factories: it sets all four parts directly and leaves the retry wait and the
// may-have-arrived flag at their defaults.
COutcome::COutcome(int result, int type, int code, const std::string &text)
    : m_result(result), m_type(type), m_code(code), m_text(text)
{
}

COutcome COutcome::refused(int serverCode, const std::string &serverText, int retryAfterSeconds)
{
    // The type is always the server's here, whatever eventOf would give for the mapped result.
    COutcome outcome(resultOfServerCode(serverCode), KD_ERROR_TYPE_SERVER, serverCode, serverText);
    // A wait of a day or more is no server's word for "in a while".
    if (retryAfterSeconds > 0 && retryAfterSeconds < KD_RETRY_AFTER_LONGEST) {
        // A wait of 30 is kept, while 0, a negative value or one at or above
        // KD_RETRY_AFTER_LONGEST leaves m_retryAfter at 0, which toError treats as no wait given.
        outcome.m_retryAfter = retryAfterSeconds;
    }
    return outcome;
}

COutcome COutcome::unreachable(const std::string &detail)
{
    return COutcome(KD_ERR_SERVER_UNREACHABLE, KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_SERVER_UNREACHABLE,
                    "server unreachable: " + detail);
}

COutcome COutcome::unanswered(const std::string &detail)
{
    COutcome outcome = unreachable(detail);
    // Result, type, code and text are those of unreachable, so ok(), result() and the event cannot
    // tell the two apart; only mayHaveArrived() can.
    outcome.m_bMayHaveArrived = true;
    return outcome;
}

COutcome COutcome::notSecure()
{
    // Shares the unreachable result, so callers handle it as any other unreachable server, but the
    // event is of the other type with its own code and fixed words.
    return COutcome(KD_ERR_SERVER_UNREACHABLE, KD_ERROR_TYPE_OTHER, KD_OTHER_ERROR_NO_SECURE_ANSWER,
                    "The server did not answer over HTTPS.");
}

COutcome COutcome::secureOnly()
{
    // Same engine result as notSecure, told apart only by the event code and words.
    return COutcome(KD_ERR_SERVER_UNREACHABLE, KD_ERROR_TYPE_OTHER, KD_OTHER_ERROR_SECURE_ANSWER_ONLY,
                    "The server answered in HTTPS.");
}

COutcome COutcome::unresolved(const std::string &host)
{
    // The host is quoted in the words, so a host a.b reads as: the name "a.b" does not resolve to
    // an address.
    return COutcome(KD_ERR_NAME_NOT_RESOLVED, KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_NAME_NOT_RESOLVED,
                    "the name \"" + host + "\" does not resolve to an address");
}

COutcome COutcome::invalidServer(const std::string &detail)
{
    return COutcome(KD_ERR_NO_FEATURE_RECORD, KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_INVALID_SERVER,
                    "the server has no engine API: " + detail);
}

COutcome COutcome::failed(const std::string &detail)
{
    // The detail is the whole text, with no prefix, so an empty detail gives an empty message.
    return COutcome(KD_ERR_GENERIC, KD_ERROR_TYPE_ENGINE, KD_ENGINE_ERROR_UNKNOWN, detail);
}

// The reason sits between a fixed prefix and a closing full stop, so it should not end in a full
// stop of its own.
COutcome COutcome::untrusted(const std::string &reason)
{
    // The user reads these words as they stand.
    return COutcome(KD_ERR_UNTRUSTED_SERVER, KD_ERROR_TYPE_OTHER, KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE,
                    "The server's certificate is not trusted: " + reason + ".");
}

COutcome COutcome::meetingEnded()
{
    // Same engine result as a missing meeting, but the event is a call-end type, where eventOf
    // gives a server-type event for KD_ERR_MEETING_NOT_FOUND.
    return COutcome(KD_ERR_MEETING_NOT_FOUND, KD_ERROR_TYPE_CALL, KD_CALL_END_MEETING_ENDED, "the meeting has ended");
}

kd::engine::KDError COutcome::toError(const std::string &action) const
{
    kd::engine::KDError error;
    error.type = m_type;
    error.action = action;
    error.code = m_code;
    error.msg = m_text;
    // The wait becomes the error's one added parameter, as decimal text: 30 seconds becomes "30".
    if (m_retryAfter > 0) {
        error.params.push_back(std::to_string(m_retryAfter));
    }
    return error;
}

std::string COutcome::describe() const
{
    // Prints the raw numbers rather than names; an empty text leaves the line ending in ": ".
    return "result " + std::to_string(m_result) + ", type " + std::to_string(m_type) + ", code " +
           std::to_string(m_code) + ": " + m_text;
}

} // namespace sdk
} // namespace kd
