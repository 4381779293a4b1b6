/*
 * Keeps one list, for the whole process, of the network managers the graphical thread registers
 * through track(), and clears each one's access cache when the application's post routines run.
 * The destroyed signal of each manager takes it off the list, so releaseAll() only reaches
 * managers still alive.
 */
#include "cnetworkshutdown.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

namespace kd_app {
namespace helpers {

namespace {

// Never destroyed: managers of static objects leave it while the program's
// static objects go, in whatever order.
std::vector<QNetworkAccessManager *> &tracked()
{
    static auto *managers = new std::vector<QNetworkAccessManager *>();
    return *managers;
}

} // namespace

void CNetworkShutdown::track(QNetworkAccessManager *manager)
{
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    // The initializer of a function-level static runs once, so the post routine is added once
    // however many managers are tracked.
    static const bool registered = [] {
        qAddPostRoutine(&CNetworkShutdown::releaseAll);
        return true;
    }();
    Q_UNUSED(registered)
    tracked().push_back(manager);
    QObject::connect(manager, &QObject::destroyed, [manager] {
        auto &managers = tracked();
        managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
    });
}

void CNetworkShutdown::releaseAll()
{
    for (QNetworkAccessManager *manager : tracked()) {
        manager->clearAccessCache();
    }
}

} // namespace helpers
} // namespace kd_app
