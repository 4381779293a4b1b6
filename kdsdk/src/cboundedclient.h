#pragma once

#include <functional>
#include <string>

#include <httplib.h>

namespace kd {
namespace sdk {

// An HTTP client (plain or TLS, by its base) whose every connection, once
// made, is handed to the interposer, which gives the socket the client is
// to use in its place (-1: none, the connection failed).
template <typename Base> class CBoundedClient : public Base
{
public:
    using Interposer = std::function<int(int connected)>;

    CBoundedClient(const std::string &host, int port, Interposer interposer);

private:
    using Socket = typename Base::Socket;

    bool create_and_connect_socket(Socket &socket, httplib::Error &error) override;

    const Interposer m_interposer;
};

extern template class CBoundedClient<httplib::ClientImpl>;
extern template class CBoundedClient<httplib::SSLClient>;

} // namespace sdk
} // namespace kd
