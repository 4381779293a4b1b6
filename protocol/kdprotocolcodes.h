#pragma once

// The codes that pass between the conference-management server, the engine
// and the client, kept once: the server answers with them, the engine
// returns and reports them, and the client looks its words up by them. A
// code written anywhere else could drift from the one the other side sends.
//
// The client's message tables also hold codes that no part of this system
// acts on (further codes a server may send); those are known only by their
// words there.

namespace kd {
namespace protocol {

// The server's codes: the errorCode of a refusal of its REST API and of its
// engine API. The engine passes those of its API on as error events of type
// errors::kServerType, with the server's own text.
namespace server {
constexpr int kInvalidToken = 1010;
constexpr int kInvalidParameter = 1020;
constexpr int kOutOfRange = 1021;
// Whiteboards: the board holds all it may (413), the participant drew their share (429).
constexpr int kBoardFull = 1022;
constexpr int kDrawnEnough = 1023;
constexpr int kNoPermission = 1040;
// A sign-in refused: an unknown account or a wrong password (the same answer
// for both); other servers of the API also answer kWrongPassword.
constexpr int kInvalidLogin = 2000;
constexpr int kWrongPassword = 2001;
// Told only with the right password.
constexpr int kAccountLocked = 2010;
constexpr int kAccountUnused = 2020;
constexpr int kMeetingMissing = 3010;
// Another server's code for a wrong meeting password; ours answers
// kWrongMeetingRoomPassword.
constexpr int kWrongMeetingPassword = 3020;
constexpr int kMeetingRunning = 3040;
// The meeting ended or was deleted.
constexpr int kMeetingEnded = 3070;
// A wrong old password at a change, or a wrong SIP user name or password.
constexpr int kWrongCredentials = 4010;
constexpr int kPasswordPolicy = 4020;
// As many take part in the meeting as may.
constexpr int kMeetingFull = 4104;
// No such meeting (a server may also mean one that ended).
constexpr int kMeetingUnavailable = 4205;
constexpr int kWrongMeetingRoomPassword = 6601;
constexpr int kMeetingPasswordRequired = 6602;
// Answered with status 429 while a client has guessed a password wrong, or
// asked for joins, too often; with the seconds until it may try again.
constexpr int kTooManyAttempts = 6609;
} // namespace server

// What the engine's operations return.
namespace results {
constexpr int kOk = 0;
constexpr int kGeneric = 1;
constexpr int kInvalidArgument = 2;
// Nothing answered: the connection was refused, timed out or was cut.
constexpr int kServerUnreachable = 3;
constexpr int kAuthFailed = 4;
// Nobody is signed in, or the server no longer knows the sign-in (it
// restarted, or the session ended there).
constexpr int kNotSignedIn = 5;
constexpr int kNoCall = 6;
constexpr int kMeetingNotFound = 7;
constexpr int kMeetingPassword = 8;
constexpr int kNoFeatureRecord = 9;
constexpr int kBusy = 10;
constexpr int kNotPermitted = 11;
constexpr int kNotInitialized = 12;
constexpr int kFile = 13;
constexpr int kRemoteHangUp = 14;
constexpr int kDeclined = 15;
// The server's certificate does not verify.
constexpr int kUntrustedServer = 16;
// The server's name does not resolve.
constexpr int kNameNotResolved = 17;
// The request went out and no answer came: the server may have done what
// was asked.
constexpr int kNoAnswer = 18;
} // namespace results

// How the engine's error events (and the reason of a call that ends with
// one) read: the type says whose code it is, so a code is looked up in the
// table of its type.
namespace errors {
// The types.
constexpr int kEngineType = 0; // the engine's own codes
constexpr int kCallType = 3;   // why the far end ended a call
constexpr int kServerType = 4; // the server's code and text (server::)
constexpr int kOtherType = 5;  // none of these; the message says what happened

// The engine's own codes (kEngineType).
constexpr int kEngineUnknown = 1;
constexpr int kEngineNotInitialized = 2;
constexpr int kEngineNotInConference = 4;
constexpr int kEngineBadParameter = 5;
constexpr int kEngineInternal = 7;
constexpr int kEngineServerUnreachable = 8; // refused, timed out or cut off
constexpr int kEngineInvalidServer = 9;     // answers, but has no engine API
constexpr int kEngineRemoteHangUp = 10;
constexpr int kEngineRemoteBusy = 11;
constexpr int kEngineNotSignedIn = 13;
constexpr int kEngineNameNotResolved = 16;
// The request went out and no answer came, as kEngineServerUnreachable
// otherwise: the server may have done what was asked (an upload).
constexpr int kEngineNoAnswer = 18;

// Why the far end ended a call (kCallType): the meeting ended at the server
// (or was deleted), or its host terminated it.
constexpr int kCallEndMeetingEnded = 100;
constexpr int kCallEndMeetingTerminated = 101;

// The secure connection's codes (kOtherType), apart from every code of the
// other types, so no table gives them other words: the certificate is not
// trusted; asked over HTTPS, no secure connection could be made (most often
// a plain HTTP server on that port); asked over plain HTTP, the server
// speaks only HTTPS on that port (it counts as unreachable otherwise).
constexpr int kOtherUntrustedCertificate = 901;
constexpr int kOtherNoSecureAnswer = 902;
constexpr int kOtherSecureAnswerOnly = 903;
} // namespace errors

} // namespace protocol
} // namespace kd
