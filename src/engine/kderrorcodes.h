#pragma once

// How the engine's error events read: the type says whose code it is, so a
// code is looked up in the table of its type. These are the ones the client
// tells apart; the engine checks, as it is built, that its own header keeps
// the same values.

namespace kd {
namespace engine {
namespace errors {

// The types.
constexpr int kEngineType = 0; // the engine's own codes
constexpr int kCallType = 3;   // why the far end ended a call
constexpr int kServerType = 4; // the conference-management server's code and text
constexpr int kOtherType = 5;  // none of these; the message says what happened

// The engine's own codes (kEngineType).
constexpr int kEngineServerUnreachable = 8; // refused, timed out or cut off
constexpr int kEngineNameNotResolved = 16;

// Why the far end ended a call (kCallType): the meeting ended at the server,
// or its host terminated it.
constexpr int kCallEndMeetingEnded = 100;
constexpr int kCallEndMeetingTerminated = 101;

// The secure connection's codes (kOtherType), apart from every code of the
// other types: the certificate is not trusted; asked over HTTPS, no secure
// connection could be made (most often a plain HTTP server on that port);
// asked over plain HTTP, the server speaks only HTTPS on that port.
constexpr int kOtherUntrustedCertificate = 901;
constexpr int kOtherNoSecureAnswer = 902;
constexpr int kOtherSecureAnswerOnly = 903;

// The server's codes (kServerType) the client acts on: the old password of
// a password change is not the account's, a number that is no meeting it
// can tell more of, a wrong meeting password, none given.
constexpr int kServerWrongOldPassword = 4010;
constexpr int kServerMeetingUnavailable = 4205;
constexpr int kServerWrongMeetingPassword = 6601;
constexpr int kServerMeetingPasswordRequired = 6602;

} // namespace errors
} // namespace engine
} // namespace kd
