#include "cconfserver.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <unistd.h>

#include <httplib.h>

#include "crequestgate.h"
#include "http/cadmittingserver.h"
#include "http/cconfreply.h"
#include "http/cconnectionadmission.h"
#include "http/cfaultswitches.h"
#include "http/cgrowingtaskqueue.h"
#include "http/crequestturns.h"
#include "http/cworkerturn.h"
#include "routes/cacsroutes.h"
#include "routes/cengineroutes.h"
#include "routes/cportalroutes.h"
#include "routes/cprobeandsiproutes.h"
#include "routes/crestroutes.h"
#include "routes/cupgraderoutes.h"
#include "store/cconfstore.h"
#include "whiteboard/cwhiteboards.h"

namespace confserver {

namespace {

// A request must arrive, and an answer leave, at a steady pace; a
// connection serves a bounded number of requests.
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100;
// Workers that stay after a quiet spell, ready for the next connections.
constexpr size_t kKeptWorkers = 8;
// Connections the system holds for accepting, as nginx's own listen does.
constexpr int kListenBacklog = 511;

} // namespace

CConfServer::CConfServer(CConfStore &store, bool tls, const std::string &certPath, const std::string &keyPath)
    : m_store(store), m_bTls(tls)
{
    m_admission = makeAdmission();
    m_turns = makeTurns();
    if (tls) {
        auto server = std::make_unique<CAdmittingServer<httplib::SSLServer>>(m_admission, m_limits, certPath.c_str(),
                                                                             keyPath.c_str());
        m_widenBacklog = [admitting = server.get()](int connections) { admitting->widenBacklog(connections); };
        m_adopt = [admitting = server.get()](int listening) { admitting->adopt(listening); };
        m_server = std::move(server);
    } else {
        auto server = std::make_unique<CAdmittingServer<httplib::Server>>(m_admission, m_limits);
        m_widenBacklog = [admitting = server.get()](int connections) { admitting->widenBacklog(connections); };
        m_adopt = [admitting = server.get()](int listening) { admitting->adopt(listening); };
        m_server = std::move(server);
    }
    m_server->new_task_queue = [this] {
        // A request whose answer went wrong may not have given its turn back.
        return new CGrowingTaskQueue(m_limits.maxWorkers, m_limits.maxWaiting, kKeptWorkers,
                                     CGrowingTaskQueue::startDetached, [] { CWorkerTurn::ofThisThread().giveBack(); });
    };
    // As servers listen: a restart binds at once however many connections
    // of the last run wait out their close (SO_REUSEADDR), and a second
    // server on the port is refused instead of sharing its clients
    // (the library's own options ask for SO_REUSEPORT).
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_read_timeout(kReadTimeoutSeconds);
    m_server->set_write_timeout(kWriteTimeoutSeconds);
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    m_server->set_keep_alive_max_count(kKeepAliveRequests);
    m_server->set_payload_max_length(CRequestGate::largestBody());
    m_engineRoutes = std::make_unique<CEngineRoutes>(m_store);
    m_gate = std::make_unique<CRequestGate>(m_store, m_admission, m_turns, m_limits);
    m_faults = std::make_unique<CFaultSwitches>([this](int ms) { return sleepUnlessStopped(ms); });
    m_whiteboards = std::make_shared<CWhiteboards>();
    m_whiteboards->setWorkers(m_limits.maxWorkers);
    m_store.attachBoards(m_whiteboards);
    installRoutes();
}

CConfServer::~CConfServer()
{
    stop();
}

std::string CConfServer::defaultCertPath()
{
    return CONFSERVER_TLS_DIR "/server.pem";
}

std::string CConfServer::defaultKeyPath()
{
    return CONFSERVER_TLS_DIR "/server.key";
}

std::string CConfServer::rootCaPath()
{
    return CONFSERVER_TLS_DIR "/rootca.pem";
}

std::string CConfServer::selfSignedCertPath()
{
    return CONFSERVER_TLS_DIR "/selfsigned.pem";
}

std::string CConfServer::selfSignedKeyPath()
{
    return CONFSERVER_TLS_DIR "/selfsigned.key";
}

bool CConfServer::start(const std::string &host, int port)
{
    if (!m_server->is_valid() || m_thread.joinable()) {
        m_startError = m_thread.joinable() ? "it listens already" : "the certificate or its key cannot be read";
        return false;
    }
    m_host = host;
    errno = 0;
    if (port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else {
        m_port = m_server->bind_to_port(host, port) ? port : -1;
    }
    if (m_port <= 0) {
        // What the system said of the last address tried.
        m_startError = errno != 0 ? std::strerror(errno) : "no address to listen on";
        return false;
    }
    m_widenBacklog(kListenBacklog);
    return listenAfterBind();
}

bool CConfServer::startLocal(const std::string &path)
{
    if (!m_server->is_valid() || m_thread.joinable()) {
        m_startError = m_thread.joinable() ? "it listens already" : "the certificate or its key cannot be read";
        return false;
    }
    const socket_t listening = listenOnLocalSocket(path, kListenBacklog, &m_startError);
    if (listening == INVALID_SOCKET) {
        return false;
    }
    m_adopt(listening);
    m_host.clear();
    m_port = 0;
    m_localPath = path;
    return listenAfterBind();
}

bool CConfServer::listenAfterBind()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStopping = false;
    }
    // Each start has an admission of its own, with the limits of the time: one
    // closed by an earlier stop admits nothing.
    m_admission = makeAdmission();
    m_turns = makeTurns();
    m_bListenEnded = false;
    m_bStarted = true;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_bListenEnded = true;
    });
    return true;
}

void CConfServer::stop()
{
    requestStop();
    wait();
}

void CConfServer::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStopping = true;
    }
    m_stopCondition.notify_all();
    if (!m_bStarted) {
        return;
    }
    // A stop that comes before the thread has begun to listen is lost, and
    // the listen then waits for a connection for ever: on a busy machine the
    // thread may not have run yet when a test is already done with us.
    const auto asked = std::chrono::steady_clock::now();
    auto warnAt = asked + std::chrono::seconds(5);
    while (!m_server->is_running() && !m_bListenEnded) {
        if (std::chrono::steady_clock::now() >= warnAt) {
            qWarning("confserver: the listening thread has not started %lld s after the stop was asked",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - asked)
                             .count()));
            warnAt += std::chrono::seconds(5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_server->stop();
    m_admission->close();
    m_turns->close();
}

void CConfServer::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_bStarted = false;
    if (!m_localPath.empty()) {
        ::unlink(m_localPath.c_str());
        m_localPath.clear();
    }
}

QString CConfServer::baseUrl() const
{
    if (!m_localPath.empty()) {
        return QStringLiteral("unix:") + QString::fromStdString(m_localPath);
    }
    return QStringLiteral("%1://%2:%3")
        .arg(m_bTls ? QStringLiteral("https") : QStringLiteral("http"), QString::fromStdString(m_host))
        .arg(m_port);
}

void CConfServer::addFault(const CFault &fault)
{
    m_faults->add(fault);
}

void CConfServer::clearFaults()
{
    m_faults->clear();
}

std::vector<std::string> CConfServer::requestsTo(const std::string &route) const
{
    return m_faults->requestsTo(route);
}

void CConfServer::setLimits(const CServerLimits &limits)
{
    m_limits = limits;
    m_gate->setLimits(limits);
    m_engineRoutes->setKeyLimit(limits.limiterKeys);
    m_whiteboards->setWorkers(limits.maxWorkers);
}

std::unique_ptr<CRequestTurns> CConfServer::makeTurns() const
{
    return std::make_unique<CRequestTurns>(m_limits.turnsAtOnce, m_limits.turnsWaiting, m_limits.longestTurnWait);
}

std::unique_ptr<CConnectionAdmission> CConfServer::makeAdmission() const
{
    return std::make_unique<CConnectionAdmission>(m_limits.largeBodiesPerAddress, m_limits.largeBodies,
                                                  m_limits.anonymousLargeBodies);
}

bool CConfServer::setFront(const std::string &address, const std::string &secret)
{
    return m_front.set(address, secret);
}

void CConfServer::setPasswordAttemptLimit(int perMeeting, int perAddress, std::chrono::milliseconds window)
{
    m_engineRoutes->setPasswordAttemptLimit(perMeeting, perAddress, window);
}

void CConfServer::setSignInAttemptLimit(int perAccount, int perAddress, std::chrono::milliseconds window)
{
    m_engineRoutes->setSignInAttemptLimit(perAccount, perAddress, window);
}

void CConfServer::setJoinLimit(int joins, std::chrono::milliseconds window)
{
    m_engineRoutes->setJoinLimit(joins, window);
}

bool CConfServer::isStopping() const
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return m_bStopping;
}

bool CConfServer::sleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_stopCondition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStopping; });
}

void CConfServer::installRoutes()
{
    httplib::Server &server = *m_server;
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        m_admission->headArrived({request.remote_addr, request.remote_port});
        m_front.findOrigin(request, m_bTls ? "https" : "http");
        if (m_front.cameThrough(request)) {
            // Asked before the request's body is read: cheap, and neither a
            // client's request to be recorded nor one that takes a turn.
            if (request.has_header(CRequestGate::kWhoHeader)) {
                m_gate->answerWho(request, response);
                return httplib::Server::HandlerResponse::Handled;
            }
            m_gate->keepToTheFrontsReading(request);
        }
        if (m_gate->refuse(request, response)) {
            // A body refused unread would be taken for the connection's next request.
            endConnectionAfterAnswer(request);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (m_faults->apply(request, response)) {
            // Answered before the body was read, like a refused one.
            if (CRequestGate::hasBody(request)) {
                closeAfterAnswer(request);
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        // Last: a request refused above costs nothing worth a turn, and a
        // turn is not held while a refusal goes out.
        if (!m_gate->takeTurn(request, response)) {
            endConnectionAfterAnswer(request);
            return httplib::Server::HandlerResponse::Handled;
        }
        CRequestGate::keepBodyless(request);
        CAcsRoutes::keepFormRaw(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called once an answer has gone out: the connection's next head is due.
    server.set_logger([this](const httplib::Request &request, const httplib::Response &) {
        m_admission->answered({request.remote_addr, request.remote_port}, endsConnection(request));
    });
    server.set_post_routing_handler([this](const httplib::Request &, httplib::Response &response) {
        // The work is done: the answer goes out at the reader's pace, which
        // holds up none of the party's other requests.
        CWorkerTurn::ofThisThread().giveBack();
        m_faults->throttleIfAsked(response);
    });
    installProbeAndSipRoutes(server, m_store, m_engineRoutes->accountGuesses());
    CRestRoutes::install(server, m_store);
    m_engineRoutes->install(server);
    CAcsRoutes::install(server, m_store, *m_whiteboards, [this] { return isStopping(); });
    CUpgradeRoutes::install(
        server, m_store, [](httplib::Response &response, const CResult &result) { sendResult(response, result); },
        [this](const httplib::Request &request) { return m_front.cameThrough(request); });
    // Last: its pattern takes any one-word path, after the routes above had theirs.
    CPortalRoutes::install(server, m_store);
}

} // namespace confserver
