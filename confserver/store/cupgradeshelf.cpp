/*
 * Holds the one upgrade offer behind a mutex. publish replaces the version, the package and a
 * checksum line made from the package's SHA-256, the setters override the checksum or the form of
 * the URL, and offer hands out a copy taken under the lock.
 */
#include "store/cupgradeshelf.h"

#include "upgrade/cupgradepackage.h"

namespace confserver {

void CUpgradeShelf::publish(const QString &version, const QString &packageName,
                            const std::shared_ptr<const CUpgradePackage> &package)
{
    // A null package becomes an empty one in memory, so sha256() below always has a package to
    // call.
    const std::shared_ptr<const CUpgradePackage> offered = package ? package : CUpgradePackage::fromBytes({});
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offer.version = version;
    m_offer.packageName = packageName;
    m_offer.package = offered;
    m_offer.checksumLine = offered->sha256().toHex() + "  " + packageName.toUtf8() + "\n";
    // The checksum counts as published only when the package has a name.
    m_offer.checksumPublished = !packageName.isEmpty();
}

void CUpgradeShelf::setChecksum(const QByteArray &line, bool published)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offer.checksumLine = line;
    m_offer.checksumPublished = published;
}

void CUpgradeShelf::setUrlAbsolute(bool absolute)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offer.absoluteUrl = absolute;
}

CUpgradeOffer CUpgradeShelf::offer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_offer;
}

} // namespace confserver
