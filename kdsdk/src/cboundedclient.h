#pragma once

#include <string>

#include <httplib.h>

namespace kd {
namespace sdk {

class CReplyBounds;

// An HTTP client (plain or TLS, by its base) whose every connection is read
// through the bounds of its exchange.
template <typename Base> class CBoundedClient : public Base
{
public:
    CBoundedClient(const std::string &host, int port, CReplyBounds &bounds);

private:
    using Socket = typename Base::Socket;

    bool create_and_connect_socket(Socket &socket, httplib::Error &error) override;

    CReplyBounds &m_bounds;
};

extern template class CBoundedClient<httplib::ClientImpl>;
extern template class CBoundedClient<httplib::SSLClient>;

} // namespace sdk
} // namespace kd
