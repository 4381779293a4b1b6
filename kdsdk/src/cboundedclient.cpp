/*
 * Wraps an httplib client, plain or TLS, so that each socket it connects is handed to the caller's
 * interposer, and the socket the interposer returns is used in its place. A negative return fails
 * the connection.
 */
#include "cboundedclient.h"

#include <utility>

namespace kd {
namespace sdk {

template <typename Base>
CBoundedClient<Base>::CBoundedClient(const std::string &host, int port, Interposer interposer)
    : Base(host, port),
      m_interposer(std::move(interposer))
{
}

template <typename Base> bool CBoundedClient<Base>::create_and_connect_socket(Socket &socket, httplib::Error &error)
{
    if (!this->is_valid() || !httplib::ClientImpl::create_and_connect_socket(socket, error)) {
        return false;
    }
    socket.sock = m_interposer(socket.sock);
    // A negative socket from the interposer means no connection. It is reported to httplib as
    // Error::Connection, so callers see it as an ordinary connect failure.
    if (socket.sock < 0) {
        error = httplib::Error::Connection;
        return false;
    }
    return true;
}

template class CBoundedClient<httplib::ClientImpl>;
template class CBoundedClient<httplib::SSLClient>;

} // namespace sdk
} // namespace kd
