// The timed work of a call: an incoming call that rings out, the network
// rating of a connected call, given at the connect and then every period,
// and the watch on a meeting, rung for or joined, that the server may end
// and whose people come and go.

#include "cavengine.h"

using namespace kd::engine;

namespace kd {
namespace sdk {

namespace {

const char kRingDeadline[] = "ring";
const char kRatingDeadline[] = "rating";
const char kQueueDeadline[] = "queue";
const char kIncomingDeadline[] = "incoming";
const char kMeetingDeadline[] = "meeting";
const char kRungMeetingDeadline[] = "rung meeting";
constexpr int kMeetingWatchMs = 2000;
constexpr int kQueueStepMs = 1000;

// The rating of a round trip to the meeting's server (see README).
float ratingForRoundTrip(int milliseconds)
{
    if (milliseconds < 0) {
        return 1.0f;
    }
    if (milliseconds < 150) {
        return 5.0f;
    }
    if (milliseconds < 300) {
        return 4.0f;
    }
    if (milliseconds < 600) {
        return 3.0f;
    }
    if (milliseconds < 1200) {
        return 2.0f;
    }
    return 1.0f;
}

} // namespace

void CAVEngine::setRingTimeout(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ringTimeoutMs = milliseconds;
}

void CAVEngine::setNetworkRatingPeriod(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ratingPeriodMs = milliseconds;
}

void CAVEngine::setIncomingPollInterval(int milliseconds)
{
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incomingPollMs = milliseconds;
        signedIn = m_signedIn;
    }
    if (milliseconds <= 0) {
        m_deadlines->cancel(kIncomingDeadline);
        // Whoever holds the asking learns nothing from a question already on
        // its way either: it ends before this returns.
        std::lock_guard<std::mutex> asked(m_incomingPollMutex);
    } else if (signedIn) {
        startIncomingPolling();
    }
}

void CAVEngine::injectNetworkQuality(float rating)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_modelRating = rating;
    }
    raise([rating](IAVEventHandler &handler) { handler.onNetworkQuality(rating); });
}

void CAVEngine::startIncomingPolling()
{
    int period = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        period = m_incomingPollMs;
    }
    if (period <= 0) {
        return;
    }
    m_deadlines->schedule(kIncomingDeadline, period, [this] { pollIncoming(); });
}

// Runs on the deadlines' thread; ends by itself once signed out.
void CAVEngine::pollIncoming()
{
    std::lock_guard<std::mutex> asking(m_incomingPollMutex);
    bool idle = false;
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return;
        }
        idle = m_phase == CallPhase::Idle;
        token = m_user.token;
    }
    // A ring while busy is taken and refused now: left on the server it
    // would ring after this call, long after its caller gave up.
    KDCallInfo call;
    const COutcome outcome = m_backend->takeIncomingCall(call);
    noteAccountReach(token, outcome);
    if (outcome.ok() && !call.peer.empty()) {
        if (idle) {
            writeLog("incoming call from the server");
            ring(call.peer, call.conference_number, call.isAudioOnly, true);
        } else {
            writeLog("incoming call refused: busy in another call");
        }
    }
    startIncomingPolling();
}

// The account stays registered while its server answers the poll; a server
// that stops answering takes the registration with it until it answers
// again. A refusal is an answer, except the refusal of the account's token:
// with it no ring reaches the account, so the registration is lost, and the
// client hears why once (its session is the client's to judge).
void CAVEngine::noteAccountReach(const std::string &token, const COutcome &outcome)
{
    const bool tokenRefused =
        outcome.errorType() == KD_ERROR_TYPE_SERVER && outcome.errorCode() == KD_SERVER_ERROR_INVALID_TOKEN;
    const int failure = CDiagnosis::isAnswer(outcome) && !tokenRefused ? KD_OK : outcome.result();
    KDRegisterInfo registration;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Signed out, or in again as someone else, while the server was asked.
        if (!m_signedIn || m_user.token != token || failure == m_accountFailure) {
            return;
        }
        m_accountFailure = failure;
        m_accountRegistration.state = failure == KD_OK ? KD_REGISTER_OK : KD_REGISTER_FAILED;
        registration = m_accountRegistration;
    }
    writeLog(failure == KD_OK ? "the server answers again: registered"
             : tokenRefused   ? "the server refuses the account's token: " + outcome.describe()
                              : "the server does not answer: " + outcome.describe());
    raise([registration](IAVEventHandler &handler) {
        KDRegisterInfo copy = registration;
        handler.onRegisterInfo(copy);
    });
    if (tokenRefused) {
        const KDError error = outcome.toError("pollIncoming");
        raise([error](IAVEventHandler &handler) {
            KDError copy = error;
            handler.onError(copy);
        });
    }
}

void CAVEngine::startRingTimeout(uint64_t serial)
{
    int timeout = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        timeout = m_ringTimeoutMs;
    }
    // Nobody answered: the call ends, so the engine is free for the next one.
    m_deadlines->schedule(kRingDeadline, timeout, [this, serial] {
        post([this, serial] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_phase != CallPhase::Incoming || m_callSerial != serial) {
                    return;
                }
            }
            writeLog("incoming call rang out");
            endCall(KD_OK, std::string());
        });
    });
}

void CAVEngine::startRingWatch(uint64_t serial, const std::string &number)
{
    m_deadlines->schedule(kRungMeetingDeadline, kMeetingWatchMs, [this, serial, number] { watchRing(serial, number); });
}

// Runs on the deadlines' thread. A ring invites into a meeting: one that
// ends while it rings takes the ring with it, as it would take the call.
void CAVEngine::watchRing(uint64_t serial, const std::string &number)
{
    const auto ringing = [this, serial] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_phase == CallPhase::Incoming && m_callSerial == serial;
    };
    if (!ringing()) {
        return;
    }
    const bool ended = m_backend->rungMeetingEnded(number);
    // Answered, declined or rung out while the server was asked: the
    // answer's own join hears of an ended meeting.
    if (!ringing()) {
        return;
    }
    if (!ended) {
        startRingWatch(serial, number);
        return;
    }
    post([this, serial, ringing] {
        if (!ringing()) {
            return;
        }
        writeLog("the meeting of the incoming call ended at the server");
        endCall(KD_CALL_END_MEETING_ENDED, "the meeting has ended", serial);
    });
}

void CAVEngine::waitInQueue(uint64_t serial, const KDMeetingInfo &meeting, int ahead)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!stillDialling(lock, serial, meeting)) {
            return;
        }
    }
    if (ahead <= 0) {
        connectDialled(serial, meeting);
        return;
    }
    deliver([ahead](IAVEventHandler &handler) { handler.onWaitQueue(ahead); });
    // The question goes out from the deadlines' thread, so that the event
    // queue keeps moving while the server answers.
    m_deadlines->schedule(kQueueDeadline, kQueueStepMs, [this, serial, meeting, ahead] {
        if (queuedMeetingEnded(serial, meeting)) {
            post([this, serial, meeting] { endQueued(serial, meeting); });
            return;
        }
        post([this, serial, meeting, ahead] { waitInQueue(serial, meeting, ahead - 1); });
    });
}

// A meeting may end while its callers wait, the last step before the call
// included: asked before each step, the server keeps a caller from being
// let into a meeting that is over.
bool CAVEngine::queuedMeetingEnded(uint64_t serial, const KDMeetingInfo &meeting)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Hung up: the next step leaves the meeting without asking.
        if (m_phase != CallPhase::Dialling || m_callSerial != serial) {
            return false;
        }
    }
    return m_backend->meetingEnded(meeting);
}

void CAVEngine::endQueued(uint64_t serial, const KDMeetingInfo &meeting)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!stillDialling(lock, serial, meeting)) {
            return;
        }
        // Not the call's meeting yet, so the end of the call would not leave it.
        m_presence.owe(meeting);
    }
    writeLog("the meeting ended while waiting in its queue");
    endCall(KD_CALL_END_MEETING_ENDED, "the meeting has ended", serial);
}

void CAVEngine::startNetworkRating(uint64_t serial)
{
    m_deadlines->schedule(kRatingDeadline, 0, [this, serial] { rateNetwork(serial); });
}

// Runs on the deadlines' thread: a round trip to the server may take a while.
void CAVEngine::rateNetwork(uint64_t serial)
{
    std::string number;
    float rating = 0.0f;
    int period = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected || m_callSerial != serial) {
            return;
        }
        number = m_meeting.number.empty() ? m_call.conference_number : m_meeting.number;
        rating = m_modelRating;
        period = m_ratingPeriodMs;
    }
    int roundTrip = 0;
    if (!number.empty() && m_backend->meetingRoundTrip(number, roundTrip)) {
        rating = ratingForRoundTrip(roundTrip);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected || m_callSerial != serial) {
            return;
        }
    }
    raise([rating](IAVEventHandler &handler) { handler.onNetworkQuality(rating); });
    if (period > 0) {
        m_deadlines->schedule(kRatingDeadline, period, [this, serial] { rateNetwork(serial); });
    }
}

void CAVEngine::startMeetingWatch(uint64_t serial)
{
    m_deadlines->schedule(kMeetingDeadline, kMeetingWatchMs, [this, serial] { watchMeeting(serial); });
}

// Runs on the deadlines' thread. A meeting that its host ends, or that is
// deleted, takes its calls with it: the call ends as one the far end ended
// with that reason. While it runs, its remote video shows whoever is in it.
void CAVEngine::watchMeeting(uint64_t serial)
{
    KDMeetingInfo meeting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected || m_callSerial != serial) {
            return;
        }
        meeting = m_meeting;
    }
    const bool ended = m_backend->meetingEnded(meeting);
    CRemotePeople others;
    if (!ended && m_backend->meetingParticipants(meeting, others) && others != meeting.participants) {
        post([this, serial, others] { showParticipants(serial, others); });
    }
    {
        // Hung up while the server was asked: a later call has its own watch,
        // which this one's next round must not replace.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected || m_callSerial != serial) {
            return;
        }
    }
    if (!ended) {
        startMeetingWatch(serial);
        return;
    }
    post([this, serial] {
        writeLog("the meeting ended at the server");
        endCall(KD_CALL_END_MEETING_ENDED, "the meeting has ended", serial);
    });
}

void CAVEngine::showParticipants(uint64_t serial, const CRemotePeople &others)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected || m_callSerial != serial || m_meeting.participants == others) {
            return;
        }
        m_meeting.participants = others;
    }
    writeLog("the meeting's people changed: " + std::to_string(others.shown().size()) + " shown, " +
             std::to_string(others.unshown()) + " more");
    publishScene();
}

} // namespace sdk
} // namespace kd
