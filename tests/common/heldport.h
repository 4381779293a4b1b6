#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kdtest {

// A port on 127.0.0.1 that is this program's until it ends: bound and never
// listened on, so a connection to it is refused until the program starts a
// server there, and meanwhile the system gives it neither to another
// program's server nor to an outgoing connection. A port taken and given
// back could be another test's by the next moment, and its requests would
// reach that test's server. A server of this program may listen on it, stop,
// and listen on it again: both sides allow the address's reuse, and the
// holder never listens. 0 when the system gives no port.
inline int heldPort()
{
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (holder < 0) {
        return 0;
    }
    const int yes = 1;
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(holder, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(holder);
        return 0;
    }
    // The holder stays open to the program's end.
    return ntohs(address.sin_port);
}

} // namespace kdtest
