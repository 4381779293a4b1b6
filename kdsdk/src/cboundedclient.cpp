#include "cboundedclient.h"

#include "creplybounds.h"

namespace kd {
namespace sdk {

template <typename Base>
CBoundedClient<Base>::CBoundedClient(const std::string &host, int port, CReplyBounds &bounds)
    : Base(host, port), m_bounds(bounds)
{
}

template <typename Base> bool CBoundedClient<Base>::create_and_connect_socket(Socket &socket, httplib::Error &error)
{
    if (!this->is_valid() || !httplib::ClientImpl::create_and_connect_socket(socket, error)) {
        return false;
    }
    socket.sock = m_bounds.interpose(socket.sock);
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
