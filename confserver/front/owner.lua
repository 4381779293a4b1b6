-- Answers the gate's question of whom a loopback connection is: the number
-- of the local user who owns the connecting socket ("1000"), or 404 when its
-- socket is gone (its peer closed it) or the question makes no sense.
--
-- The kernel finds the socket by its four values (sock_diag), so that the
-- answer costs the same however many sockets the machine holds: reading the
-- whole table of them (/proc/net/tcp) took a tenth of a second at 20,000
-- sockets, which any local user can open.
local ffi = require('ffi')
local bit = require('bit')

ffi.cdef [[
struct kd_netlink_address { uint16_t family; uint16_t pad; uint32_t pid; uint32_t groups; };
struct kd_diag_socket {
    uint16_t sport; uint16_t dport; uint32_t src[4]; uint32_t dst[4]; uint32_t ifindex; uint32_t cookie[2];
};
struct kd_diag_request {
    uint32_t len; uint16_t type; uint16_t flags; uint32_t seq; uint32_t pid;
    uint8_t family; uint8_t protocol; uint8_t ext; uint8_t pad; uint32_t states;
    struct kd_diag_socket id;
};
struct kd_diag_answer {
    uint32_t len; uint16_t type; uint16_t flags; uint32_t seq; uint32_t pid;
    uint8_t family; uint8_t state; uint8_t timer; uint8_t retrans;
    struct kd_diag_socket id;
    uint32_t expires; uint32_t rqueue; uint32_t wqueue; uint32_t uid; uint32_t inode;
};
int socket(int domain, int type, int protocol);
int close(int fd);
long sendto(int fd, const void *buf, size_t len, int flags, const void *to, uint32_t tolen);
long recv(int fd, void *buf, size_t len, int flags);
int inet_pton(int af, const char *src, void *dst);
uint16_t htons(uint16_t value);
]]

local AF_INET, AF_INET6, AF_NETLINK = 2, 10, 16
local SOCK_DGRAM, SOCK_CLOEXEC = 2, 0x80000
local NETLINK_SOCK_DIAG, SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST = 4, 20, 1
local IPPROTO_TCP, MSG_DONTWAIT = 6, 0x40
-- Every state, and no socket's cookie to check.
local ALL_STATES, NO_COOKIE = 0xffffffff, 0xffffffff

local request = ffi.new('struct kd_diag_request')
local answer = ffi.new('struct kd_diag_answer[4]')
local kernel = ffi.new('struct kd_netlink_address', {family = AF_NETLINK})
-- One netlink socket a worker (this module is loaded once in each), opened
-- at the first question.
local netlink = -1
local sequence = 0

local mapped = string.rep('\0', 10) .. '\255\255'

-- Writes the address into the kernel's four words; its family, or nil. An
-- IPv4 address on an IPv6 socket (::ffff:127.0.0.1) is the IPv4 one: its
-- peer is an IPv4 socket.
local function put(words, address)
    ffi.fill(words, 16)
    if ffi.C.inet_pton(AF_INET, address, words) == 1 then
        return AF_INET
    end
    if ffi.C.inet_pton(AF_INET6, address, words) ~= 1 then
        return nil
    end
    local bytes = ffi.string(words, 16)
    if bytes:sub(1, 12) ~= mapped then
        return AF_INET6
    end
    ffi.fill(words, 16)
    ffi.copy(words, bytes:sub(13), 4)
    return AF_INET
end

local function port(text)
    local value = tonumber(text)
    if not value or value < 1 or value > 65535 or value % 1 ~= 0 then
        return nil
    end
    return value
end

-- The owner of the socket at client:clientPort connected to
-- server:serverPort (both of one family); nil when there is none.
local function ownerOf(client, clientPort, server, serverPort)
    ffi.fill(request, ffi.sizeof(request))
    local family = put(request.id.src, client)
    if not family or put(request.id.dst, server) ~= family then
        return nil
    end
    if netlink < 0 then
        netlink = ffi.C.socket(AF_NETLINK, bit.bor(SOCK_DGRAM, SOCK_CLOEXEC), NETLINK_SOCK_DIAG)
        if netlink < 0 then
            return nil
        end
    end
    sequence = sequence % 0x7fffffff + 1
    request.len = ffi.sizeof(request)
    request.type = SOCK_DIAG_BY_FAMILY
    request.flags = NLM_F_REQUEST
    request.seq = sequence
    request.family = family
    request.protocol = IPPROTO_TCP
    request.states = ALL_STATES
    request.id.sport = ffi.C.htons(clientPort)
    request.id.dport = ffi.C.htons(serverPort)
    request.id.cookie[0] = NO_COOKIE
    request.id.cookie[1] = NO_COOKIE
    if ffi.C.sendto(netlink, request, ffi.sizeof(request), 0, kernel, ffi.sizeof(kernel)) < 0 then
        ffi.C.close(netlink)
        netlink = -1
        return nil
    end
    -- The kernel has answered by the time sendto returns: the socket, or an
    -- error (none found). An answer of an earlier question that was never
    -- read is passed over.
    while true do
        local got = tonumber(ffi.C.recv(netlink, answer, ffi.sizeof(answer), MSG_DONTWAIT))
        if got < 16 then
            return nil
        end
        if answer[0].seq == sequence then
            local found = answer[0]
            -- A socket with no file (inode 0) is one its user has closed.
            if found.type == SOCK_DIAG_BY_FAMILY and got >= ffi.sizeof('struct kd_diag_answer') and
                found.inode ~= 0 then
                return tonumber(found.uid)
            end
            return nil
        end
    end
end

-- The request's answer: the key of the socket its query names (address,
-- port, server, serverPort).
local function answer()
    local args = ngx.req.get_uri_args(8)
    local clientPort, serverPort = port(args.port), port(args.serverPort)
    local owner = nil
    if type(args.address) == 'string' and type(args.server) == 'string' and clientPort and serverPort then
        owner = ownerOf(args.address, clientPort, args.server, serverPort)
    end
    if not owner then
        return ngx.exit(404)
    end
    ngx.header['Content-Type'] = 'text/plain'
    ngx.print(owner)
end

return {answer = answer}
