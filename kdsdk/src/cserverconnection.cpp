#include "cserverconnection.h"

#include <unistd.h>

#include <httplib.h>

#include "cboundedclient.h"

namespace kd {
namespace sdk {

CServerConnection::CServerConnection(const std::string &host, unsigned port, bool secure, X509_STORE *trust,
                                     std::chrono::milliseconds keep)
    : m_secure(secure),
      m_keep(keep)
{
    const auto interposer = [this](int connected) { return interpose(connected); };
    if (secure) {
        auto tls = std::make_unique<CBoundedClient<httplib::SSLClient>>(host, int(port), interposer);
        tls->set_ca_cert_store(trust);
        tls->enable_server_certificate_verification(true);
        m_client = std::move(tls);
    } else {
        m_client = std::make_unique<CBoundedClient<httplib::ClientImpl>>(host, int(port), interposer);
    }
    m_client->set_keep_alive(keep.count() > 0);
}

CServerConnection::~CServerConnection()
{
    m_client.reset();
    m_bounds.reset();
}

httplib::ClientImpl &CServerConnection::begin(const Limits &limits)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limits = limits;
    }
    // Past the connection the bounds keep the time: they end the client's
    // socket at their bound, and its own limits must not come first.
    m_client->set_connection_timeout(limits.limit);
    m_client->set_read_timeout(limits.sendLimit + limits.limit);
    m_client->set_write_timeout(limits.sendLimit + limits.limit);
    // A connection that closed while it waited is given up before the
    // client writes into it; the client then makes a new one.
    CReplyBounds *waiting = bounds();
    if (waiting && !waiting->begin(limits.maxBytes, limits.limit, limits.sendLimit)) {
        m_client->stop();
    }
    return *m_client;
}

void CServerConnection::finish()
{
    CReplyBounds *current = bounds();
    if (!current || !current->finish()) {
        m_client->stop();
    }
}

void CServerConnection::cut()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = true;
    if (m_bounds) {
        m_bounds->cut();
    }
}

CReplyBounds::Breach CServerConnection::breach() const
{
    CReplyBounds *current = bounds();
    return current ? current->breach() : CReplyBounds::Breach::None;
}

bool CServerConnection::answeredInHttp() const
{
    CReplyBounds *current = bounds();
    return current && current->answeredInHttp();
}

bool CServerConnection::closedUnanswered() const
{
    CReplyBounds *current = bounds();
    return current && current->reused() && !current->serverSpoke() &&
           (current->breach() == CReplyBounds::Breach::None || current->breach() == CReplyBounds::Breach::Broken);
}

long CServerConnection::verifyResult() const
{
    return m_secure ? static_cast<httplib::SSLClient &>(*m_client).get_openssl_verify_result() : 0;
}

int CServerConnection::interpose(int connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The client has closed the connection these bounds read before it
    // made this one.
    m_bounds.reset();
    if (m_cut) {
        ::close(connected);
        return -1;
    }
    m_bounds = std::make_unique<CReplyBounds>(m_limits.maxBytes, m_limits.limit, m_limits.sendLimit, m_keep);
    return m_bounds->interpose(connected);
}

CReplyBounds *CServerConnection::bounds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bounds.get();
}

} // namespace sdk
} // namespace kd
