/*
 * Probes one server from a background thread and turns the results, together with facts the caller
 * supplies, into a diagnosis report. watch, forget, setInCall and setPeriod change state under
 * m_mutex and then wake the thread. run waits until a probe is due and releases the lock while it
 * calls m_ping. It records the result only if m_generation has not changed meanwhile. During a
 * call it also times an upload and a download and derives rates from them. measurements copies the
 * state out, and the static build and describe turn that copy into a KDDiag and its text without
 * touching the network.
 */
#include "cdiagnosis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "kdsdkcontrol.h"

using namespace kd::engine;

namespace kd {
namespace sdk {

namespace {

// Limits between the states of a measurement: below the first it is
// normal, below the second still usable, from the second on poor.
constexpr int kDelayMs[2] = {150, 400};
constexpr double kLossPercent[2] = {1.0, 5.0};
constexpr int kJitterMs[2] = {30, 60};
// Transfers come every this many probe periods during a call.
constexpr int kTransferEveryPeriods = 5;

// These are indices into the report's item, text and media arrays; the same value serves different
// arrays.
constexpr int kLogin = 0;
constexpr int kRegistration = 2;
constexpr int kDuration = 2;
constexpr int kDownload = 0;
constexpr int kUpload = 1;
constexpr int kQuality = 0;
constexpr int kLoss = 1;
constexpr int kJitter = 2;

// Formats one number into a 64-byte buffer; snprintf cuts longer output instead of overflowing it.
std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string clock(long long seconds)
{
    char text[32];
    // Hours are not wrapped: 3725 seconds gives 01:02:05, and 90000 gives 25:00:00.
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Indexed by the same stream number as streamText and the active array in build.
const char *const kStreamNames[3] = {"audio", "video", "content"};

// What each stream carries, as the statistics name it.
std::string streamText(int stream, unsigned callRate)
{
    switch (stream) {
    case 0:
        return "OPUS 64 kbps";
    case 1:
        return "H.264 " + std::to_string(callRate) + " kbps";
    default:
        return "H.264 512 kbps";
    }
}

void fillStream(KDDiagStream &stream, const std::string &text, const std::deque<CProbeRecord> &probes)
{
    // With no probes at all the stream is left untouched.
    if (probes.empty()) {
        return;
    }
    std::vector<int> answered;
    for (const CProbeRecord &probe : probes) {
        if (probe.answered) {
            answered.push_back(probe.roundTripMs);
        }
    }
    // Loss counts every unanswered probe in the window: 20 probes with 18 answered give 10.0%.
    const double loss = 100.0 * double(probes.size() - answered.size()) / double(probes.size());
    KDDiagItem delay;
    KDDiagItem jitter;
    // With no answers, delay takes status 4, so the quality computed below is at least 4 and reads
    // "no answer".
    if (answered.empty()) {
        delay.name = "-";
        delay.status = 4;
    } else {
        // Delay is the median of a sorted copy; with an even count it takes the upper middle, so
        // 10, 20, 30, 40 gives 30.
        std::vector<int> sorted = answered;
        std::sort(sorted.begin(), sorted.end());
        const int median = sorted[sorted.size() / 2];
        delay.name = std::to_string(median) + " ms";
        delay.status = CDiagnosis::delayStatus(median);
        double change = 0.0;
        // Jitter is the mean absolute step between consecutive answered round trips, in the order
        // they were taken: 100, 120, 110 gives (20+10)/2 = 15 ms. A single answer gives 0.
        for (size_t i = 1; i < answered.size(); ++i) {
            change += std::abs(answered[i] - answered[i - 1]);
        }
        const int mean = answered.size() > 1 ? int(std::lround(change / double(answered.size() - 1))) : 0;
        jitter.name = std::to_string(mean) + " ms";
        jitter.status = CDiagnosis::jitterStatus(mean);
    }
    KDDiagItem lost;
    lost.name = format("%.1f%%", loss);
    lost.status = CDiagnosis::lossStatus(loss);
    KDDiagItem quality;
    // The worst of the three statuses sets the quality: up to 2 reads good, 3 reads poor, and
    // anything higher reads no answer.
    quality.status = std::max({delay.status, lost.status, jitter.status});
    quality.name = quality.status <= 2 ? "good" : (quality.status == 3 ? "poor" : "no answer");
    // The probes measure the way there and back together: both directions
    // read the same.
    for (KDDiagMedia &media : stream.media) {
        media.texts[0] = text;
        media.items[kQuality] = quality;
        media.items[kLoss] = lost;
        media.items[kJitter] = jitter;
    }
    stream.item = delay;
}

void describeItem(std::ostringstream &out, const char *what, const KDDiagItem &item)
{
    // Items at status 0 are left out of the text.
    if (item.status != 0) {
        out << what << ' ' << item.name << " (status " << item.status << ")";
    }
}

} // namespace

CDiagnosis::CDiagnosis(Ping ping) : m_ping(std::move(ping))
{
    // The thread starts in the body, after every member is initialised, and m_thread is declared
    // last, so run never touches an unconstructed member.
    m_thread = std::thread([this] { run(); });
}

CDiagnosis::~CDiagnosis()
{
    // Joins the probe thread before the members it uses are destroyed.
    stop();
}

void CDiagnosis::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so run cannot miss it between its loop test and its wait; the notify
        // then ends any wait in progress.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CDiagnosis::watch(const std::string &host, unsigned port, const COutcome &firstAnswer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a different server resets the measurements; watching the same one again keeps its
        // history.
        if (host != m_host || port != m_port) {
            m_host = host;
            m_port = port;
            // Bumping the generation makes run drop the result of any probe still in flight for
            // the old server.
            ++m_generation;
            m_probes.clear();
            m_lastFailure = 0;
            m_downloadKbps = -1;
            m_uploadKbps = -1;
            m_lastAnswer = Clock::now();
            m_nextTransfer = Clock::now();
        }
        // A failed first query is recorded at once with a round trip of 0; whether it counts as
        // answered is still up to isAnswer.
        if (!firstAnswer.ok()) {
            recordLocked(firstAnswer, 0, Clock::now());
        }
        // After an answered query the first probe is due at once; after a failed one it comes a
        // period later, since the failure already stands as a probe.
        m_nextProbe =
            Clock::now() + (firstAnswer.ok() ? std::chrono::milliseconds(0) : std::chrono::milliseconds(m_periodMs));
    }
    m_wake.notify_all();
}

void CDiagnosis::forget()
{
    // Clearing the host parks run in its untimed wait, and bumping the generation drops any result
    // still in flight; m_lastAnswer is left as it was.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_host.clear();
    m_port = 0;
    ++m_generation;
    m_probes.clear();
    m_lastFailure = 0;
    m_downloadKbps = -1;
    m_uploadKbps = -1;
}

bool CDiagnosis::isWatching() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_host.empty();
}

void CDiagnosis::setInCall(bool inCall)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A repeated call with the same state changes nothing, so a call already running keeps its
        // transfer schedule.
        if (inCall == m_inCall) {
            return;
        }
        m_inCall = inCall;
        if (inCall) {
            // A call counts its own silence: from its start or the last answer.
            m_lastAnswer = std::max(m_lastAnswer, Clock::now());
            // A call's rates are measured at its start, then now and then.
            m_nextTransfer = Clock::now();
            m_nextProbe = Clock::now();
        } else {
            // -1 is the not-measured value that rateStatus turns into 0.
            m_downloadKbps = -1;
            m_uploadKbps = -1;
        }
    }
    m_wake.notify_all();
}

void CDiagnosis::setPeriod(int milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Periods below 10 ms are raised to 10. The next probe can only be brought forward:
        // shortening 2000 to 500 makes it due within 500 ms, while lengthening the period leaves
        // the probe already scheduled.
        m_periodMs = std::max(10, milliseconds);
        m_nextProbe = std::min(m_nextProbe, Clock::now() + std::chrono::milliseconds(m_periodMs));
    }
    m_wake.notify_all();
}

int CDiagnosis::period() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_periodMs;
}

void CDiagnosis::recordLocked(const COutcome &outcome, int roundTripMs, Clock::time_point at)
{
    const bool answered = isAnswer(outcome);
    CProbeRecord probe;
    probe.answered = answered;
    probe.roundTripMs = roundTripMs;
    m_probes.push_back(probe);
    // The window keeps the latest kKeptProbes (20) probes, so loss, delay and jitter cover at most
    // those.
    while (m_probes.size() > size_t(kKeptProbes)) {
        m_probes.pop_front();
    }
    // Only the latest probe counts here: a single answer clears the failure.
    m_lastFailure = answered ? 0 : outcome.result();
    if (answered) {
        // max stops m_lastAnswer from moving back when a transfer already stamped a later answer.
        m_lastAnswer = std::max(m_lastAnswer, at);
    }
}

void CDiagnosis::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // With no server, the thread waits with no deadline until watch or stop notifies it.
        if (m_host.empty()) {
            m_wake.wait(lock);
            continue;
        }
        // wait_until also returns on a notify, so an earlier m_nextProbe set by setPeriod or
        // setInCall is seen on the next pass.
        if (Clock::now() < m_nextProbe) {
            m_wake.wait_until(lock, m_nextProbe);
            continue;
        }
        // These are copied under the lock because the pings below run unlocked while the members
        // may change.
        const std::string host = m_host;
        const unsigned port = m_port;
        const unsigned long long generation = m_generation;
        const auto limit = std::chrono::milliseconds(kProbeLimitMs);
        const Clock::time_point start = Clock::now();
        const bool transfer = m_inCall && start >= m_nextTransfer;
        // The next probe is scheduled from this one's start, so the period runs start to start
        // however long the ping takes.
        m_nextProbe = start + std::chrono::milliseconds(m_periodMs);
        lock.unlock();

        const COutcome answer = m_ping(host, port, 0, 0, limit);
        const auto elapsed = [](Clock::time_point since) {
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
        };
        const int roundTrip = elapsed(start);
        const Clock::time_point answeredAt = Clock::now();
        int uploadMs = -1;
        int downloadMs = -1;
        if (transfer && isAnswer(answer)) {
            // The transfers may take their whole limits: a silence is counted
            // from the server's last answer, not from their end.
            const auto heard = [&] {
                std::lock_guard<std::mutex> heardLock(m_mutex);
                if (generation == m_generation) {
                    m_lastAnswer = std::max(m_lastAnswer, Clock::now());
                }
            };
            // The answer time is stamped before the transfers and again after each answered one,
            // and only while the same server is watched.
            heard();
            Clock::time_point begin = Clock::now();
            COutcome sent = m_ping(host, port, kTransferBytes, 0, limit);
            // A failed transfer counts as taking the whole limit of 2000 ms, which yields a low
            // rate instead of none.
            uploadMs = sent.ok() ? elapsed(begin) : kProbeLimitMs;
            if (isAnswer(sent)) {
                heard();
            }
            begin = Clock::now();
            COutcome received = m_ping(host, port, 0, kTransferBytes, limit);
            downloadMs = received.ok() ? elapsed(begin) : kProbeLimitMs;
            if (isAnswer(received)) {
                heard();
            }
        }

        lock.lock();
        // The server changed or was forgotten while the lock was released, so this result belongs
        // to the old one and is dropped.
        if (generation != m_generation) {
            continue;
        }
        recordLocked(answer, roundTrip, answeredAt);
        // uploadMs is set only when the transfers ran. If the probe went unanswered, no rate is
        // set and m_nextTransfer stays due, so the next probe in the call tries again.
        if (uploadMs >= 0) {
            // The time of the bytes alone: what the round trip adds goes.
            std::vector<int> answered;
            for (const CProbeRecord &probe : m_probes) {
                if (probe.answered) {
                    answered.push_back(probe.roundTripMs);
                }
            }
            std::sort(answered.begin(), answered.end());
            // Latency is the upper median of the answered round trips in the window, this probe
            // included, or 0 when there are none.
            const int latency = answered.empty() ? 0 : answered[answered.size() / 2];
            const auto kbps = [latency](int milliseconds) {
                // Bits over milliseconds give kbit/s: 128 KiB is 1048576 bits, so 1200 ms with a
                // latency of 200 ms gives 1048. netMs of at least 1 keeps the division defined,
                // and the result is capped at 10^9.
                const int netMs = std::max(1, milliseconds - latency);
                return int(std::min<long long>(1000000000LL, (long long)(kTransferBytes)*8 / netMs));
            };
            m_uploadKbps = kbps(uploadMs);
            m_downloadKbps = kbps(downloadMs);
            // The next transfer comes five periods after this probe's start: 10 s at the default
            // 2000 ms period.
            m_nextTransfer = start + std::chrono::milliseconds(m_periodMs * kTransferEveryPeriods);
        }
    }
}

CDiagMeasurements CDiagnosis::measurements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CDiagMeasurements measured;
    if (!m_host.empty()) {
        measured.server = m_host + ":" + std::to_string(m_port);
    }
    measured.probes = m_probes;
    measured.lastFailure = m_lastFailure;
    // With no server this is 0, not the time since a stale answer.
    measured.msWithoutAnswer =
        m_host.empty() ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastAnswer).count();
    measured.downloadKbps = m_downloadKbps;
    measured.uploadKbps = m_uploadKbps;
    return measured;
}

bool CDiagnosis::isAnswer(const COutcome &outcome)
{
    const int result = outcome.result();
    // Every other result, a refusal or a failure included, means the server answered.
    return result != KD_ERR_SERVER_UNREACHABLE && result != KD_ERR_NAME_NOT_RESOLVED &&
           result != KD_ERR_UNTRUSTED_SERVER;
}

int CDiagnosis::delayStatus(int milliseconds)
{
    // Below 150 ms gives 1, below 400 gives 2, otherwise 3, so 150 itself gives 2.
    return milliseconds < kDelayMs[0] ? 1 : (milliseconds < kDelayMs[1] ? 2 : 3);
}

int CDiagnosis::lossStatus(double percent)
{
    return percent < kLossPercent[0] ? 1 : (percent < kLossPercent[1] ? 2 : 3);
}

int CDiagnosis::jitterStatus(int milliseconds)
{
    return milliseconds < kJitterMs[0] ? 1 : (milliseconds < kJitterMs[1] ? 2 : 3);
}

int CDiagnosis::rateStatus(int measuredKbps, unsigned callRateKbps)
{
    // A rate of -1, not yet measured, gives 0.
    if (measuredKbps < 0) {
        return 0;
    }
    if (unsigned(measuredKbps) >= callRateKbps) {
        return 1;
    }
    // At least half the call rate gives 2: in a 1024 kbps call, 600 gives 2 and 400 gives 3.
    return unsigned(measuredKbps) * 2 >= callRateKbps ? 2 : 3;
}

KDDiag CDiagnosis::build(const CDiagFacts &facts, const CDiagMeasurements &measured, int silentCallMs)
{
    KDDiag diag;
    KDDiagItem &login = diag.items[kLogin];
    login.name = measured.server;
    // Login gets a status only while a server is probed, and a failed latest probe outranks a
    // refused sign-in.
    if (!measured.server.empty()) {
        if (measured.lastFailure != 0) {
            login.status = 4;
        } else if (facts.signInRefused) {
            login.status = 5;
        } else {
            login.status = facts.signedIn ? 1 : 2;
        }
    }
    KDDiagItem &registration = diag.items[kRegistration];
    // A named SIP server takes precedence over the account's registration. A state other than OK
    // with no failure code leaves the status untouched.
    if (!facts.sipServer.empty()) {
        registration.name = facts.sipServer;
        if (facts.sipState == KD_REGISTER_OK) {
            registration.status = 1;
        } else if (facts.sipFailure == KD_ERR_AUTH_FAILED) {
            registration.status = 5;
        } else if (facts.sipFailure != 0) {
            registration.status = 4;
        }
    } else if (facts.signedIn) {
        registration.name = measured.server;
        if (facts.accountRegistered) {
            registration.status = 1;
        } else {
            // A refused token is an answer: refused, not unreachable.
            const bool unreachable = facts.accountFailure != 0 && facts.accountFailure != KD_ERR_NOT_SIGNED_IN;
            registration.status = unreachable ? 4 : 5;
        }
    }
    if (facts.inCall) {
        KDDiagCall &call = diag.call;
        call.item.name = facts.callNumber;
        call.item.status = 1;
        call.texts[kDuration] = clock(facts.callSeconds);
        const int measuredRates[2] = {measured.downloadKbps, measured.uploadKbps};
        for (int direction : {kDownload, kUpload}) {
            KDDiagItem &rate = call.roles[direction].item;
            rate.status = rateStatus(measuredRates[direction], facts.callRate);
            rate.name =
                measuredRates[direction] < 0 ? std::string() : std::to_string(measuredRates[direction]) + " kbps";
        }
        // Audio is filled in every call, video and content only when active, and each stream gets
        // the same probe figures.
        const bool active[3] = {true, facts.video, facts.content};
        for (int stream = 0; stream < 3; ++stream) {
            if (active[stream]) {
                fillStream(call.streams[stream], streamText(stream, facts.callRate), measured.probes);
            }
        }
    }
    // Advice goes by priority: first silence in a call beyond silentCallMs, then the latest
    // probe's failure, then a SIP failure other than an authentication one. A name that did not
    // resolve gives 1, any other failure 2, with that server as the parameter.
    if (facts.inCall && measured.msWithoutAnswer > silentCallMs) {
        diag.advice = 3;
    } else if (measured.lastFailure != 0) {
        diag.advice = measured.lastFailure == KD_ERR_NAME_NOT_RESOLVED ? 1 : 2;
        diag.adviceParam = measured.server;
    } else if (!facts.sipServer.empty() && facts.sipFailure != 0 && facts.sipFailure != KD_ERR_AUTH_FAILED) {
        diag.advice = facts.sipFailure == KD_ERR_NAME_NOT_RESOLVED ? 1 : 2;
        diag.adviceParam = facts.sipServer;
    }
    return diag;
}

std::string CDiagnosis::describe(const KDDiag &diag, const std::string &meetingName)
{
    std::ostringstream out;
    out << "login: " << diag.items[kLogin].name << " status " << diag.items[kLogin].status << "\n";
    out << "registration: " << diag.items[kRegistration].name << " status " << diag.items[kRegistration].status << "\n";
    const KDDiagCall &call = diag.call;
    out << "call: " << call.item.name << " status " << call.item.status;
    if (!call.texts[kDuration].empty()) {
        out << " duration " << call.texts[kDuration];
    }
    out << "\n";
    // In a report from build, the call item has a status only during a call, so only then is the
    // meeting named.
    if (call.item.status != 0 && !meetingName.empty()) {
        out << "meeting: " << meetingName << "\n";
    }
    for (int direction : {kDownload, kUpload}) {
        const KDDiagItem &rate = call.roles[direction].item;
        if (rate.status != 0) {
            out << "call rate " << (direction == kDownload ? "download" : "upload") << ": " << rate.name << " status "
                << rate.status << "\n";
        }
    }
    for (int stream = 0; stream < 3; ++stream) {
        const KDDiagStream &measured = call.streams[stream];
        // Only the download media is read, because fillStream writes both directions alike.
        const KDDiagMedia &media = measured.media[kDownload];
        out << kStreamNames[stream] << ": status " << media.items[kQuality].status;
        if (media.items[kQuality].status != 0) {
            out << " " << media.texts[0] << ",";
            describeItem(out, " delay", measured.item);
            describeItem(out, ", jitter", media.items[kJitter]);
            describeItem(out, ", packet loss", media.items[kLoss]);
        }
        out << "\n";
    }
    out << "advice: " << diag.advice;
    if (!diag.adviceParam.empty()) {
        out << " " << diag.adviceParam;
    }
    out << "\n";
    return out.str();
}

} // namespace sdk
} // namespace kd
