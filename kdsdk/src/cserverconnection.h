#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "creplybounds.h"

typedef struct x509_store_st X509_STORE;

namespace httplib {
class ClientImpl;
} // namespace httplib

namespace kd {
namespace sdk {

// The engine's connection to one server: it carries one exchange after
// another, each read through bounds of its own (CReplyBounds), and waits a
// short while for the next before it closes. A connection that closed in
// the meantime is replaced by a new one when the next exchange begins.
class CServerConnection
{
public:
    // What one exchange may cost (CReplyBounds).
    struct Limits
    {
        uint64_t maxBytes = 0;
        std::chrono::milliseconds limit{0};
        std::chrono::milliseconds sendLimit{0};
    };

    // trust: the authorities a TLS server is verified against, taken over
    // (nullptr for plain HTTP); keep: how long the connection waits for a
    // further exchange (0: it closes after each).
    CServerConnection(const std::string &host, unsigned port, bool secure, X509_STORE *trust,
                      std::chrono::milliseconds keep);
    ~CServerConnection();
    CServerConnection(const CServerConnection &) = delete;
    CServerConnection &operator=(const CServerConnection &) = delete;

    // The client for the next exchange, within these limits.
    httplib::ClientImpl &begin(const Limits &limits);
    // After the exchange: its connection waits for the next one, or closes.
    void finish();
    // Ends the exchange under way from any thread, and those that follow.
    void cut();

    CReplyBounds::Breach breach() const;
    bool answeredInHttp() const;
    // Whether the exchange went on a connection that had carried an earlier
    // one and that the server ended without a byte of an answer: it may have
    // closed it as the request went out, before it read any of it.
    bool closedUnanswered() const;
    // The result of the last verification of a TLS server's certificate.
    long verifyResult() const;

private:
    int interpose(int connected);
    CReplyBounds *bounds() const;

    const bool m_secure;
    const std::chrono::milliseconds m_keep;
    mutable std::mutex m_mutex; // guards the bounds, their limits and m_cut against cut()
    Limits m_limits;
    bool m_cut = false;
    // Made before the client and gone after it: the client's close still
    // writes (a TLS close) into the connection that the bounds read.
    std::unique_ptr<CReplyBounds> m_bounds;
    std::unique_ptr<httplib::ClientImpl> m_client;
};

} // namespace sdk
} // namespace kd
