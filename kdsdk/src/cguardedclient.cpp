/*
 * Wraps an httplib client, plain or TLS, so that each socket it connects is swapped for the one
 * CReplyGuard::interpose returns, and a negative result fails the connection. The guard is held by
 * reference, so it must outlive the client.
 */
#include "cguardedclient.h"

#include "creplyguard.h"

namespace kd {
namespace sdk {

template <typename Base>
CGuardedClient<Base>::CGuardedClient(const std::string &host, int port, CReplyGuard &guard)
    : Base(host, port), m_guard(guard)
{
}

template <typename Base> bool CGuardedClient<Base>::create_and_connect_socket(Socket &socket, httplib::Error &error)
{
    if (!this->is_valid() || !httplib::ClientImpl::create_and_connect_socket(socket, error)) {
        return false;
    }
    socket.sock = m_guard.interpose(socket.sock);
    // A negative socket from the guard reads to httplib as a failed connect, Error::Connection.
    if (socket.sock < 0) {
        error = httplib::Error::Connection;
        return false;
    }
    return true;
}

template class CGuardedClient<httplib::ClientImpl>;
template class CGuardedClient<httplib::SSLClient>;

} // namespace sdk
} // namespace kd
