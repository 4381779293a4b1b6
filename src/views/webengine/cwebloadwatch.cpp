#include "cwebloadwatch.h"

#include <QWebEnginePage>

#include "helpers/clogformat.h"
#include "views/webengine/cwebpageenginecustomization.h"

namespace kd_app {
namespace views {

CWebLoadWatch::CWebLoadWatch(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CWebLoadWatch::check);
}

void CWebLoadWatch::watch(QWebEnginePage *page)
{
    disconnect(m_progress);
    disconnect(m_finished);
    m_pPage = page;
    m_bAlive = false;
    m_startedAtMs = CWebPageEngineCustomization::clockMs();
    if (!page) {
        m_timer.stop();
        return;
    }
    // Any progress past the start means the browser has the server's answer.
    m_progress = connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (progress > 0) {
            m_bAlive = true;
        }
    });
    m_finished = connect(page, &QWebEnginePage::loadFinished, this, [this] { m_bAlive = true; });
    m_timer.start(kSettleMs);
}

void CWebLoadWatch::check()
{
    if (!m_pPage || m_bAlive) {
        return;
    }
    const qint64 sinceSwitch = CWebPageEngineCustomization::msSinceCacheSwitch();
    const qint64 sinceStart = CWebPageEngineCustomization::clockMs() - m_startedAtMs;
    if (sinceSwitch < 0 || sinceSwitch > sinceStart + kSettleMs) {
        // No switch near this load: a slow server, or none. A switch may
        // still come while it waits.
        m_timer.start(kSettleMs);
        return;
    }
    if (sinceSwitch < kSettleMs) {
        // The browser may not have replaced its network state yet.
        m_timer.start(int(kSettleMs - sinceSwitch));
        return;
    }
    KD_WARN << "no answer since the load began" << sinceStart << "ms ago, the cache switch was" << sinceSwitch
            << "ms ago: the browser dropped the load";
    m_pPage = nullptr;
    emit sigLoadLost();
}

} // namespace views
} // namespace kd_app
