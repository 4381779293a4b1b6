/*
 * Limits how large a network reply may grow by watching its download progress and aborting it once
 * the limit is passed. A dynamic property on the reply records why it was aborted, so the reply's
 * finished handler can tell an abort for size from any other failure.
 */
#include "creplylimit.h"

#include <QNetworkReply>
#include <QVariant>

#include "helpers/clogformat.h"

namespace kd_app {
namespace helpers {

namespace {
const char kTooLarge[] = "kdReplyTooLarge";
}

void CReplyLimit::bound(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply) {
        return;
    }
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        // When no size is announced, total is -1 and only the bytes received count. The property
        // keeps later progress signals from logging and aborting a second time.
        if ((received <= maxBytes && total <= maxBytes) || reply->property(kTooLarge).toBool()) {
            return;
        }
        KD_WARN << "answer larger than" << maxBytes << "bytes, ended:" << CLogFormat::maskedUrl(reply->url());
        reply->setProperty(kTooLarge, true);
        reply->abort();
    });
}

bool CReplyLimit::wasTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(kTooLarge).toBool();
}

} // namespace helpers
} // namespace kd_app
