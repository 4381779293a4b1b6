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
// own (the page stays at its start for good), or one for a script the page
// names (the page waits for it for good, or runs without it and never says
// it is ready). Only a new load gets through. A load that began no earlier
// than kSettleMs before such a switch, and that has not come whole (the page
// with the scripts it names) once the switch is kSettleMs old, is reported
// lost, so that its owner loads it again. The load made again may be
// dropped as well when the browser has not replaced its network state yet
// (a machine loaded far beyond a user's): for this watch's next load, the
// switch counts from the loss, until kMostLosses loads in a row were lost.
// The browser tells such a load from one whose server is slow in no way: a
// page that takes longer than that to come right after a switch is asked for
// again, at most kMostLosses times. What the page asks for later (its data)
// is its own to retry. The time it waits is settleMs(), kSettleMs unless a
// test has set it.
class CWebLoadWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSettleMs = 5000;
    static constexpr int kMostLosses = 2;

    explicit CWebLoadWatch(QObject *parent);

    // For tests that need a page to come well within the time on any
    // machine; 0 or less for kSettleMs again. Checks already waiting keep
    // the time they were given.
    static void setSettleMs(int milliseconds);
    static int settleMs();

    // Watches the load that was just started in page.
    void watch(QWebEnginePage *page);
    // The browser says a page has loaded even when a script it names did
    // not come. Runs script, an expression true only when what the owner
    // needs of the page is there, in page after its load finished well, and
    // counts the page whole when it is. A page or watch gone before the
    // answer (a page deleted answers with no result) is left alone.
    void askWhole(QWebEnginePage *page, const QString &script);
    // The page has come whole, or has said it is ready: its load lost
    // nothing. A page that is not the one watched is ignored.
    void pageArrived(const QWebEnginePage *page);

signals:
    void sigLoadLost();

private:
    void check();

    QTimer m_timer;
    QPointer<QWebEnginePage> m_pPage;
    qint64 m_startedAtMs = 0;
    bool m_bArrived = false;
    // Loads reported lost since a page last came, and when the last was.
    int m_losses = 0;
    qint64 m_lostAtMs = 0;
};

} // namespace views
} // namespace kd_app
