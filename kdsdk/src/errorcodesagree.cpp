// The client reads the engine's error events by the codes it keeps in its
// own header; a value changed on one side only would show the wrong words,
// or none. Nothing here runs: the build stops when the two disagree.

#include "engine/kderrorcodes.h"
#include "kdsdkcontrol.h"

namespace errors = kd::engine::errors;
using namespace kd::sdk;

static_assert(errors::kEngineType == KD_ERROR_TYPE_ENGINE);
static_assert(errors::kCallType == KD_ERROR_TYPE_CALL);
static_assert(errors::kServerType == KD_ERROR_TYPE_SERVER);
static_assert(errors::kOtherType == KD_ERROR_TYPE_OTHER);
static_assert(errors::kEngineServerUnreachable == KD_ENGINE_ERROR_SERVER_UNREACHABLE);
static_assert(errors::kEngineNameNotResolved == KD_ENGINE_ERROR_NAME_NOT_RESOLVED);
static_assert(errors::kCallEndMeetingEnded == KD_CALL_END_MEETING_ENDED);
static_assert(errors::kOtherUntrustedCertificate == KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE);
static_assert(errors::kOtherNoSecureAnswer == KD_OTHER_ERROR_NO_SECURE_ANSWER);
static_assert(errors::kOtherSecureAnswerOnly == KD_OTHER_ERROR_SECURE_ANSWER_ONLY);
static_assert(errors::kServerMeetingUnavailable == KD_SERVER_ERROR_MEETING_UNAVAILABLE);
static_assert(errors::kServerWrongMeetingPassword == KD_SERVER_ERROR_WRONG_MEETING_PASSWORD);
static_assert(errors::kServerMeetingPasswordRequired == KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED);
