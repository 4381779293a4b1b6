#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// The clients of the front's tests: local users of their own, which only
// root makes, and hosts of a network of the test's own, which any user may
// have where the system lets him make a network namespace.

// The networks whose every address is a host of the test's network, routed
// to its loopback whole: the tests' IPv6 hosts, and the prefix the front
// once named local users by, which a host of the network may have.
constexpr const char *kTestNetworks[] = {"fd00::/16", "100::/64"};

// Why a row that needs a local user besides the test's own is skipped.
constexpr char kNoOtherUsers[] = "only root makes a socket as another local user";

// The test may make a socket as another user (the kernel lets it change its
// file system user).
inline bool canActAsOtherUsers()
{
    const uid_t own = ::getuid();
    const uid_t other = own == 54321 ? 54322 : 54321;
    const uid_t before = uid_t(::setfsuid(other));
    const bool changed = uid_t(::setfsuid(before)) == other;
    return changed;
}

namespace testnetwork {

inline bool writeFile(const char *path, const QByteArray &text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Routes the network (text/length) to the loopback as addresses of this
// host, as `ip -6 route add local NETWORK dev lo` does.
inline bool routeToLoopback(const char *network)
{
    const QByteArray text(network);
    const int slash = text.indexOf('/');
    in6_addr prefix{};
    if (slash < 0 || ::inet_pton(AF_INET6, text.left(slash).constData(), &prefix) != 1) {
        return false;
    }
    struct
    {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } message{};
    message.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    message.header.nlmsg_type = RTM_NEWROUTE;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    message.route.rtm_family = AF_INET6;
    message.route.rtm_dst_len = static_cast<unsigned char>(text.mid(slash + 1).toInt());
    message.route.rtm_table = RT_TABLE_LOCAL;
    message.route.rtm_protocol = RTPROT_BOOT;
    message.route.rtm_scope = RT_SCOPE_HOST;
    message.route.rtm_type = RTN_LOCAL;
    const auto add = [&message](unsigned short type, const void *data, size_t size) {
        auto *attribute =
            reinterpret_cast<rtattr *>(reinterpret_cast<char *>(&message) + NLMSG_ALIGN(message.header.nlmsg_len));
        attribute->rta_type = type;
        attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        std::memcpy(RTA_DATA(attribute), data, size);
        message.header.nlmsg_len = NLMSG_ALIGN(message.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    };
    const int loopback = int(::if_nametoindex("lo"));
    add(RTA_DST, &prefix, sizeof(prefix));
    add(RTA_OIF, &loopback, sizeof(loopback));
    const int routes = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool done = routes >= 0 && ::sendto(routes, &message, message.header.nlmsg_len, 0,
                                        reinterpret_cast<sockaddr *>(&kernel), sizeof(kernel)) >= 0;
    // The kernel's word: an error message whose error is 0.
    alignas(nlmsghdr) char answer[512];
    done = done && ::recv(routes, answer, sizeof(answer), 0) >= ssize_t(NLMSG_LENGTH(sizeof(nlmsgerr))) &&
           reinterpret_cast<nlmsghdr *>(answer)->nlmsg_type == NLMSG_ERROR &&
           static_cast<nlmsgerr *>(NLMSG_DATA(reinterpret_cast<nlmsghdr *>(answer)))->error == 0;
    if (routes >= 0) {
        ::close(routes);
    }
    return done;
}

inline bool loopbackUp()
{
    const int any = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = any >= 0 && ::ioctl(any, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    done = done && ::ioctl(any, SIOCSIFFLAGS, &request) == 0;
    if (any >= 0) {
        ::close(any);
    }
    return done;
}

} // namespace testnetwork

// Moves the test process into a network namespace of its own, its loopback
// up and kTestNetworks routed to it, so that any of their addresses is a
// source (the loopback itself has ::1 alone). The servers the test starts
// later live in it. root makes one as it is; another user in a user
// namespace of his own in which he is still himself (so he makes no socket
// as another user there either), which the system may refuse, and which
// only a process of one thread may enter. The reason when it cannot.
inline QString enterNetworkOfOurOwn()
{
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    const int flags = ::geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original < 0 || ::unshare(flags) != 0) {
        const QString reason =
            QStringLiteral("no network namespace of the test's own: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        if (original >= 0) {
            ::close(original);
        }
        return reason;
    }
    const auto same = [](unsigned id) { return QByteArray::number(id) + ' ' + QByteArray::number(id) + " 1"; };
    QString problem;
    if ((flags & CLONE_NEWUSER) != 0 && (!testnetwork::writeFile("/proc/self/setgroups", "deny") ||
                                         !testnetwork::writeFile("/proc/self/uid_map", same(user)) ||
                                         !testnetwork::writeFile("/proc/self/gid_map", same(group)))) {
        problem = QStringLiteral("the test's user namespace could not be set up");
    } else if (!testnetwork::loopbackUp()) {
        problem = QStringLiteral("the network namespace's loopback could not be set up");
    }
    for (const char *network : kTestNetworks) {
        if (problem.isEmpty() && !testnetwork::routeToLoopback(network)) {
            problem = QStringLiteral("%1 could not be routed to the network namespace's loopback").arg(network);
        }
    }
    // root goes back to the machine's network, where its tests of local
    // users still run; the namespace of another is his whatever it holds.
    if (!problem.isEmpty() && flags == CLONE_NEWNET) {
        ::setns(original, CLONE_NEWNET);
    }
    ::close(original);
    return problem;
}
