#pragma once

#include <string>

namespace httplib {
struct Request;
}

namespace confserver {

// The front the server stands behind (nginx on this machine), and who sent
// each request. Of a request that comes from the front's address with its
// secret (CFrontSecret, in the header kSecretHeader), the client is the one
// the front names in kClientHeader, the key its own shares count it by (a
// user of the machine for a loopback client, who may take any loopback
// address), else the one it names last in X-Forwarded-For; the scheme it
// used is the one in X-Forwarded-Proto. From any other peer, a process of
// the machine that reaches the server's port without the secret too, these
// fields count for nothing: it is a client of its own address.
class CFrontOrigin
{
public:
    static constexpr const char *kSecretHeader = "X-Confserver-Front";
    static constexpr const char *kClientHeader = "X-Confserver-Client";

    // The address "unix" names the peers of a local socket. False when the
    // address is neither that nor an IP address, or there is no secret.
    bool set(const std::string &address, const std::string &secret);
    // The request's peer is the front, whose word names the client.
    bool cameThrough(const httplib::Request &request) const;
    // Names the request's client (by clientKeyOf()) and scheme for the
    // routes (see setClientOrigin): the peer's, or the front's word for
    // them; ownScheme is how the server itself is reached.
    void findOrigin(const httplib::Request &request, const std::string &ownScheme) const;

    // The text is an IPv4 or IPv6 address (blanks around it aside): its
    // usual form, as the system names a peer.
    static bool ipAddress(const std::string &text, std::string *address);
    // What every share kept per client counts a client by: an IPv4 address
    // as it is, an IPv6 address by its /64 ("2001:db8:1:2::/64"), since one
    // host holds a whole /64; anything else (a local socket's peer) as it is.
    static std::string clientKeyOf(const std::string &address);

private:
    std::string m_address;
    std::string m_secret;
};

} // namespace confserver
