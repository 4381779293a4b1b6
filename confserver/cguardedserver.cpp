#include "cguardedserver.h"

namespace confserver {

// The HTTP library hands every accepted connection to a private virtual
// function: a server that admits its connections first overrides it, but
// has no public way to call the library's own version afterwards. Its
// protected process_request() serves one request on a stream, yet the
// socket and TLS streams, the TLS handshake and the keep-alive loop around
// it are internal to the library, and copying them would copy its time-outs
// and TLS handling too. So the library's functions are bound here by their
// symbols, which calls them without virtual dispatch (the object is passed
// as the first argument, as the platform's calling convention passes
// `this`). Should the library rename or change them, the link fails.
// Nothing else in the server reaches into the library's private parts.
bool libraryProcess(httplib::Server *server, socket_t socket) asm("_ZN7httplib6Server24process_and_close_socketEi");
bool libraryProcess(httplib::SSLServer *server,
                    socket_t socket) asm("_ZN7httplib9SSLServer24process_and_close_socketEi");

bool processConnection(httplib::Server &server, socket_t socket)
{
    return libraryProcess(&server, socket);
}

bool processConnection(httplib::SSLServer &server, socket_t socket)
{
    return libraryProcess(&server, socket);
}

} // namespace confserver
