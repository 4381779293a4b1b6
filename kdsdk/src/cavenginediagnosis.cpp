// The engine's diagnosis and its SIP registration: what the network report
// is built from, and the registration whose outcome it shows.

#include "cavengine.h"

#include <QUrl>

using namespace kd::engine;

namespace kd {
namespace sdk {

namespace {

// A call without an answer from its server for this many probe periods
// gets advice 3.
constexpr int kSilentCallPeriods = 5;

// Turns a C string from the API into a std::string, with a null pointer read as empty, so the
// checks below need only test for emptiness.
std::string text(const char *value)
{
    return value ? std::string(value) : std::string();
}

// "host[:port]" as typed; a port that is not one reads as none.
void splitServer(const std::string &server, std::string *host, unsigned *port)
{
    const QUrl url(QString::fromStdString("//" + server));
    *host = url.host().toStdString();
    *port = unsigned(std::max(0, url.port(0)));
    // When QUrl finds no host, the typed text is kept whole as the host.
    if (host->empty()) {
        *host = server;
    }
}

} // namespace

// All facts are read under one lock so they describe the same moment. The call fields are filled
// only while Connected; otherwise they keep CDiagFacts' defaults.
CDiagFacts CAVEngine::diagFacts() const
{
    CDiagFacts facts;
    std::lock_guard<std::mutex> lock(m_mutex);
    facts.signedIn = m_signedIn;
    // Counts as refused only when signed out and the last login failed authentication; any other
    // login error leaves it false.
    facts.signInRefused = !m_signedIn && m_lastLoginError == KD_ERR_AUTH_FAILED;
    facts.accountRegistered = m_accountRegistration.state == KD_REGISTER_OK;
    facts.accountFailure = m_accountFailure;
    facts.sipServer = m_sipRegistration.externalServer;
    facts.sipState = m_sipRegistration.state;
    facts.sipFailure = m_sipFailure;
    facts.inCall = m_phase == CallPhase::Connected;
    if (facts.inCall) {
        facts.callNumber = m_call.conference_number;
        facts.meetingName = m_meeting.name;
        // Whole seconds since the call started, truncated: 90.7 s gives 90.
        facts.callSeconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_callStart).count();
        facts.callRate = m_bandwidth;
        facts.video = !m_call.isAudioOnly;
        // Content counts as present if either the sending type or the receiving type is nonzero.
        facts.content = m_sendingType != 0 || m_receivingType != 0;
    }
    return facts;
}

KDDiag CAVEngine::getDiag()
{
    enter("getDiag");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A set override is returned as it stands, and no measurement is consulted.
        if (m_diagOverride) {
            return *m_diagOverride;
        }
    }
    // diagFacts is called only after the lock above is released, because it takes m_mutex itself
    // and std::mutex cannot be locked twice by one thread. The silence limit is five probe
    // periods: a period of 2000 gives 10000 in the same unit.
    return CDiagnosis::build(diagFacts(), m_diagnosis->measurements(), m_diagnosis->period() * kSilentCallPeriods);
}

std::string CAVEngine::getDiagString()
{
    enter("getDiagString");
    // The facts are gathered before the lock below is taken, for the same reason as in getDiag.
    const CDiagFacts facts = diagFacts();
    std::unique_ptr<KDDiag> given;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_diagOverride) {
            // The override is copied so it can still be used after the lock is released, even if
            // it is cleared meanwhile.
            given = std::make_unique<KDDiag>(*m_diagOverride);
        }
    }
    const KDDiag diag =
        given ? *given
              : CDiagnosis::build(facts, m_diagnosis->measurements(), m_diagnosis->period() * kSilentCallPeriods);
    return CDiagnosis::describe(diag, facts.meetingName);
}

void CAVEngine::noteServer(const std::string &host, unsigned port, const COutcome &outcome)
{
    // A refusal is an answer: only a server that could not be reached counts
    // as a probe without one.
    m_diagnosis->watch(host, port, CDiagnosis::isAnswer(outcome) ? COutcome() : outcome);
}

void CAVEngine::noteCallServer(const std::string &server, const COutcome &outcome)
{
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        signedIn = m_signedIn;
    }
    // A guest's call names its server; a signed-in user's is the one probed.
    if (server.empty() || signedIn) {
        return;
    }
    // The server text is parsed the same way a SIP registration parses it.
    std::string host;
    unsigned port = 0;
    splitServer(server, &host, &port);
    noteServer(host, port, outcome);
}

void CAVEngine::noteCallEnded(bool signedIn)
{
    m_diagnosis->setInCall(false);
    // Only for a guest is the diagnosis told to forget, because a guest's server is noted only
    // from its own call.
    if (!signedIn) {
        m_diagnosis->forget();
    }
}

void CAVEngine::setDiagProbePeriod(int milliseconds)
{
    m_diagnosis->setPeriod(milliseconds);
}

void CAVEngine::overrideDiag(const KDDiag &diag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_diagOverride = std::make_unique<KDDiag>(diag);
}

void CAVEngine::clearDiagOverride()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_diagOverride.reset();
}

// Returns once the state is set. The registration itself runs posted, and its outcome arrives
// through onRegisterInfo and onSIPRegister. A nonzero result from enter is returned as it is.
int CAVEngine::registerSIPServer(const char *domain, const char *displayName, const char *username,
                                 const char *password, const char *protocol)
{
    const std::string server = text(domain);
    const std::string user = text(username);
    const std::string secret = text(password);
    const std::string name = text(displayName);
    const std::string transport = text(protocol);
    if (const int forced = enter("registerSIPServer", server + "," + name + "," + user + "," + transport)) {
        return forced;
    }
    // An empty user name is rejected before any state changes.
    if (user.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    KDRegisterInfo registration;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty display name keeps the previous local name.
        if (!name.empty()) {
            m_localName = name;
        }
        // Clears the failure of an earlier attempt so it does not show against this one.
        m_sipFailure = KD_OK;
        m_sipUser = user;
        m_sipRegistration.externalServer = server;
        m_sipRegistration.internalServer = server;
        // Case-sensitive: "TLS" maps to 2 and "TCP" to 1. Anything else, including "tls", "UDP" or
        // empty, maps to 0.
        m_sipRegistration.transProtocol = transport == "TLS" ? 2 : (transport == "TCP" ? 1 : 0);
        // Without a server the account works on its own, as registered.
        m_sipRegistration.state = server.empty() ? KD_REGISTER_OK : KD_REGISTER_PROGRESS;
        registration = m_sipRegistration;
    }
    publishScene();
    if (server.empty()) {
        raise([registration](IAVEventHandler &handler) {
            KDRegisterInfo copy = registration;
            handler.onRegisterInfo(copy);
            handler.onSIPRegister(true);
        });
        return KD_OK;
    }
    // Every string is captured by value, so the work does not depend on the caller's buffers.
    post([this, server, user, secret, name, transport] {
        std::string host;
        unsigned port = 0;
        splitServer(server, &host, &port);
        const COutcome outcome = m_backend->registerSip(host, port, user, secret, name, transport);
        KDRegisterInfo done;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A later registration or an unregistration has taken its place.
            if (m_sipRegistration.externalServer != server || m_sipRegistration.state != KD_REGISTER_PROGRESS) {
                return;
            }
            m_sipRegistration.state = outcome.ok() ? KD_REGISTER_OK : KD_REGISTER_FAILED;
            m_sipFailure = outcome.result();
            done = m_sipRegistration;
        }
        writeLog("sip registration with " + server + ": " + (outcome.ok() ? "registered" : outcome.describe()));
        deliver([done](IAVEventHandler &handler) {
            KDRegisterInfo copy = done;
            handler.onRegisterInfo(copy);
            handler.onSIPRegister(done.state == KD_REGISTER_OK);
        });
    });
    return KD_OK;
}

int CAVEngine::unregisterSIPServer()
{
    if (const int forced = enter("unregisterSIPServer")) {
        return forced;
    }
    KDRegisterInfo registration;
    std::string server;
    std::string user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a registration that succeeded is undone at the server. A pending one is dropped
        // here, and its posted work later finds the state is no longer PROGRESS and discards its
        // result.
        if (m_sipRegistration.state == KD_REGISTER_OK) {
            server = m_sipRegistration.externalServer;
            user = m_sipUser;
        }
        m_sipRegistration.state = KD_REGISTER_NONE;
        m_sipFailure = KD_OK;
        registration = m_sipRegistration;
    }
    if (!server.empty()) {
        post([this, server, user] {
            std::string host;
            unsigned port = 0;
            splitServer(server, &host, &port);
            m_backend->unregisterSip(host, port, user);
        });
    }
    // Raised every time, even when nothing was registered, so the client always sees the state
    // become NONE.
    raise([registration](IAVEventHandler &handler) {
        KDRegisterInfo copy = registration;
        handler.onRegisterInfo(copy);
        handler.onSIPRegister(false);
    });
    return KD_OK;
}

} // namespace sdk
} // namespace kd
