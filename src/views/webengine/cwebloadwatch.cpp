#include "cwebloadwatch.h"

#include <QWebEnginePage>

#include "helpers/clogformat.h"
#include "views/webengine/cwebpageenginecustomization.h"

namespace kd_app {
namespace views {

namespace {

int g_settleMs = CWebLoadWatch::kSettleMs;

} // namespace

void CWebLoadWatch::setSettleMs(int milliseconds)
{
    g_settleMs = milliseconds > 0 ? milliseconds : kSettleMs;
}

int CWebLoadWatch::settleMs()
{
    return g_settleMs;
}

CWebLoadWatch::CWebLoadWatch(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A check that came early would judge a load by less than it waited.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CWebLoadWatch::check);
}

void CWebLoadWatch::watch(QWebEnginePage *page)
{
    m_pPage = page;
    m_bArrived = false;
    m_startedAtMs = CWebPageEngineCustomization::clockMs();
    if (!page) {
        m_timer.stop();
        return;
    }
    m_timer.start(settleMs());
}

void CWebLoadWatch::askWhole(QWebEnginePage *page, const QString &script)
{
    if (!page) {
        return;
    }
    const QPointer<QWebEnginePage> asked = page;
    const QPointer<CWebLoadWatch> self = this;
    page->runJavaScript(script, [asked, self](const QVariant &whole) {
        if (whole.toBool() && asked && self) {
            self->pageArrived(asked);
        }
    });
}

void CWebLoadWatch::pageArrived(const QWebEnginePage *page)
{
    if (!page || page != m_pPage) {
        return;
    }
    m_bArrived = true;
    m_losses = 0;
    m_timer.stop();
}

void CWebLoadWatch::check()
{
    if (!m_pPage || m_bArrived) {
        return;
    }
    const qint64 now = CWebPageEngineCustomization::clockMs();
    qint64 sinceSwitch = CWebPageEngineCustomization::msSinceCacheSwitch();
    if (m_losses > 0 && m_losses < kMostLosses) {
        // The switch had not settled when the last load was lost.
        sinceSwitch = now - m_lostAtMs;
    }
    const qint64 sinceStart = now - m_startedAtMs;
    const int settle = settleMs();
    if (sinceSwitch < 0 || sinceSwitch >= sinceStart + settle) {
        // No switch near this load: a slow server, or none. A switch may
        // still come while it waits.
        m_timer.start(settle);
        return;
    }
    if (sinceSwitch < settle) {
        // The browser may not have replaced its network state yet.
        m_timer.start(int(settle - sinceSwitch));
        return;
    }
    KD_WARN << "the page has not come whole since the load began" << sinceStart << "ms ago, the cache switch was"
            << sinceSwitch << "ms ago: the browser dropped (part of) the load";
    m_pPage = nullptr;
    ++m_losses;
    m_lostAtMs = now;
    emit sigLoadLost();
}

} // namespace views
} // namespace kd_app
