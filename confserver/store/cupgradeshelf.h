#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QString>

namespace confserver {

class CUpgradePackage;

// The program version on offer for upgrades, with its package.
struct CUpgradeOffer
{
    QString version; // empty: nothing published
    QString packageName;
    // Never null while packageName is set.
    std::shared_ptr<const CUpgradePackage> package;
    QByteArray checksumLine; // "<sha256 in hex>  <name>\n"
    bool checksumPublished = false;
    bool absoluteUrl = false; // the query answers a whole address, not a path
};

// The upgrade on offer. Its own lock: it shares nothing with the rest of
// the store.
class CUpgradeShelf
{
public:
    void publish(const QString &version, const QString &packageName,
                 const std::shared_ptr<const CUpgradePackage> &package);
    void setChecksum(const QByteArray &line, bool published);
    void setUrlAbsolute(bool absolute);
    CUpgradeOffer offer() const;

private:
    mutable std::mutex m_mutex;
    CUpgradeOffer m_offer;
};

} // namespace confserver
