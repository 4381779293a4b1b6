#include "http/cfrontorigin.h"

#include <algorithm>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <httplib.h>

#include "http/cconfreply.h"
#include "http/cconnectionadmission.h"

namespace confserver {

namespace {

// Compares the whole of both, so that the time it takes does not tell how
// much of a guess was right.
bool sameSecret(const std::string &given, const std::string &secret)
{
    if (given.size() != secret.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (size_t i = 0; i < secret.size(); ++i) {
        differ |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return differ == 0;
}

} // namespace

bool CFrontOrigin::ipAddress(const std::string &text, std::string *address)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::string trimmed = text.substr(first, last - first + 1);
    char binary[sizeof(in6_addr)];
    char form[INET6_ADDRSTRLEN] = {};
    for (const int family : {AF_INET, AF_INET6}) {
        if (::inet_pton(family, trimmed.c_str(), binary) == 1 &&
            ::inet_ntop(family, binary, form, sizeof(form)) != nullptr) {
            *address = form;
            return true;
        }
    }
    return false;
}

std::string CFrontOrigin::clientKeyOf(const std::string &address)
{
    in6_addr binary = {};
    if (::inet_pton(AF_INET6, address.c_str(), &binary) != 1) {
        return address;
    }
    // The address of an IPv4 client on a socket of both kinds.
    if (IN6_IS_ADDR_V4MAPPED(&binary)) {
        char form[INET_ADDRSTRLEN] = {};
        return ::inet_ntop(AF_INET, &binary.s6_addr[12], form, sizeof(form)) ? form : address;
    }
    std::fill(std::begin(binary.s6_addr) + 8, std::end(binary.s6_addr), 0);
    char form[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET6, &binary, form, sizeof(form)) ? std::string(form) + "/64" : address;
}

bool CFrontOrigin::set(const std::string &address, const std::string &secret)
{
    std::string front = address;
    if ((address != CConnectionAdmission::kLocalSocketPeer && !ipAddress(address, &front)) || secret.empty()) {
        return false;
    }
    m_address = front;
    m_secret = secret;
    return true;
}

bool CFrontOrigin::cameThrough(const httplib::Request &request) const
{
    // Any process of the machine can reach the front's address: only the
    // front knows its secret.
    return !m_address.empty() && request.remote_addr == m_address &&
           sameSecret(request.get_header_value(kSecretHeader), m_secret);
}

void CFrontOrigin::findOrigin(const httplib::Request &request, const std::string &ownScheme) const
{
    if (!cameThrough(request)) {
        setClientOrigin(request, clientKeyOf(request.remote_addr), ownScheme);
        return;
    }
    const std::string scheme = request.get_header_value("X-Forwarded-Proto");
    const std::string clientScheme = scheme == "https" || scheme == "http" ? scheme : ownScheme;
    // Every share counts a client as the front does, so that a user of the
    // machine, who may take any loopback address, cannot use up another's.
    const std::string key = request.get_header_value(kClientHeader);
    if (!key.empty()) {
        setClientOrigin(request, key, clientScheme);
        return;
    }
    // The front names the client last, after whatever the client said itself.
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    const size_t comma = forwarded.rfind(',');
    std::string client;
    if (!ipAddress(forwarded.substr(comma == std::string::npos ? 0 : comma + 1), &client)) {
        client = request.remote_addr;
    }
    setClientOrigin(request, clientKeyOf(client), clientScheme);
}

} // namespace confserver
