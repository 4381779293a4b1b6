#pragma once

#include <string>

#include <httplib.h>

namespace kd {
namespace sdk {

class CReplyGuard;

// An HTTP client (plain or TLS, by its base) whose every connection is read
// through the guard of its exchange.
template <typename Base> class CGuardedClient : public Base
{
public:
    CGuardedClient(const std::string &host, int port, CReplyGuard &guard);

private:
    using Socket = typename Base::Socket;

    bool create_and_connect_socket(Socket &socket, httplib::Error &error) override;

    CReplyGuard &m_guard;
};

extern template class CGuardedClient<httplib::ClientImpl>;
extern template class CGuardedClient<httplib::SSLClient>;

} // namespace sdk
} // namespace kd
