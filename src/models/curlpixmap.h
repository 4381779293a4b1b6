#pragma once

#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QNetworkReply;

namespace kd_app {
namespace models {

// Avatar pictures by the address they were asked for, plus the default
// avatar under "default". Written and read on the graphical thread only.
extern QMap<QString, QPixmap> g_urlPixmapCache;

// Downloads avatar pictures one at a time, in their turns with the other
// requests to their server (helpers::CNetworkLine), after the lists and
// changes waiting for the server, and keeps them in g_urlPixmapCache;
// signal_downloadFinished names the address once its download has ended,
// successfully or not. An address asked for again while it still waits for
// its turn is downloaded once. A download that takes longer than
// kDownloadWaitMs lets the next one start beside it.
class CUrlPixmap : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDownloadWaitMs = 2000;
    static const QString kDefaultKey;

    static CUrlPixmap *getInstance();
    ~CUrlPixmap() override;

    // On the graphical thread.
    void appendUrl(const QString &url);
    // A picture that changed on the server under the same address (the
    // user's own upload): cached in place of the old one, and every list
    // showing that address hears of it as of a finished download.
    void replacePixmap(const QString &url, const QPixmap &pixmap);
    // The cached picture of an address, or the default avatar.
    static QPixmap cachedPixmap(const QString &url);

signals:
    void signal_downloadFinished(QString strUrl);

public slots:
    // Any thread may hand over a finished reply; the cache is filled on the
    // graphical thread.
    void slot_ReplyFinished(QNetworkReply *reply);

private:
    CUrlPixmap();
    // Graphical thread: decodes and caches what was received.
    void storeDownload(const QString &url, bool ok, const QByteArray &data);
    static QPixmap defaultPixmap();

    QPixmap m_lastPixmap;
    // Addresses waiting for their turn: every list of users asks for the
    // pictures of all its rows.
    QSet<QString> m_waiting;
};

} // namespace models
} // namespace kd_app
