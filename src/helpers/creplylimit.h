#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace kd_app {
namespace helpers {

// Qt keeps the whole of a reply in memory until it is read, however much a
// server (or anyone on a plain HTTP path) sends. A reply handed to bound()
// is aborted as soon as it announces or brings more than its bound, and
// then reads as a failed transfer that wasTooLarge() tells apart.
class CReplyLimit
{
public:
    CReplyLimit() = delete;

    static void bound(QNetworkReply *reply, qint64 maxBytes);
    static bool wasTooLarge(const QNetworkReply *reply);
};

} // namespace helpers
} // namespace kd_app
