#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

namespace kd_app {
namespace views {

// Notices a page load that the browser has dropped. When the profile is
// switched to no HTTP cache (CWebPageEngineCustomization::uncachedProfile,
// at the first page of the process), the browser clears the cache and then
// replaces the profile's network state, a moment later that nobody is told
// of. Every request under way then is cancelled without a word: the page's
// own (the page stays at its start for good), or one that the page makes
// after it came, for its scripts or its data (the page waits for it for good,
// or runs without it): either way the page never says it is ready, and only
// a new load gets through. A load that began no earlier than kSettleMs
// before such a switch, and whose page has not said it is ready once the
// switch is kSettleMs old, is reported lost, so that its owner loads it
// again. The browser tells such a load from one whose server is slow in no
// way: a page that takes longer than that to be ready right after a switch
// is asked for once more.
class CWebLoadWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSettleMs = 5000;

    explicit CWebLoadWatch(QObject *parent);

    // Watches the load that was just started in page.
    void watch(QWebEnginePage *page);
    // The page of the load watched has said it is ready: it lost nothing.
    void pageReady();

signals:
    void sigLoadLost();

private:
    void check();

    QTimer m_timer;
    QPointer<QWebEnginePage> m_pPage;
    qint64 m_startedAtMs = 0;
    bool m_bReady = false;
};

} // namespace views
} // namespace kd_app
