/*
 * Swallows a click meant for a tab that has just moved away. The guard installs an
 * application-wide event filter when armed and removes it once it is neither armed, waiting for a
 * double click's second press, nor owed a release. arm records the tab's global rectangle.
 * eventFilter then eats one press there inside the toolbar's window, plus its release. Any other
 * press, or the pointer leaving the rectangle, disarms the guard.
 */
#include "ctabclickguard.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include "helpers/clogformat.h"

namespace kd_app {
namespace views {

CTabClickGuard::CTabClickGuard(QWidget *toolbar) : QObject(toolbar), m_pToolbar(toolbar)
{
}

CTabClickGuard::~CTabClickGuard()
{
    stopWatching();
}

// Re-arming clears the state left by an earlier taken click. The filter is installed only once.
void CTabClickGuard::arm(const QWidget *tab)
{
    m_tab = QRect(tab->mapToGlobal(QPoint(0, 0)), tab->size());
    m_bArmed = true;
    m_bTookClick = false;
    m_bTakingRelease = false;
    if (!m_bWatching) {
        qApp->installEventFilter(this);
        m_bWatching = true;
    }
}

void CTabClickGuard::disarm()
{
    m_bArmed = false;
    m_bTookClick = false;
    // While a taken press still waits for its release, the filter stays so that the release can be
    // eaten; that release then stops the watching.
    if (!m_bTakingRelease) {
        stopWatching();
    }
}

void CTabClickGuard::stopWatching()
{
    if (m_bWatching) {
        qApp->removeEventFilter(this);
        m_bWatching = false;
    }
}

bool CTabClickGuard::isInToolbarWindow(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && m_pToolbar && widget->window() == m_pToolbar->window();
}

bool CTabClickGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own object sees each event before the widget it goes to.
    if (!watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // With the tab at QRect(10, 20, 30, 30), a press at (25, 40) is on the tab and one at (45,
        // 40) is not.
        const bool onTab = m_tab.contains(static_cast<QMouseEvent *>(event)->globalPos());
        // A double click on the tab is one gesture: its second press comes
        // as the double click, and is the tab's as much as the first.
        const bool meantForTab = m_bArmed || (m_bTookClick && event->type() == QEvent::MouseButtonDblClick);
        if (meantForTab && onTab && isInToolbarWindow(watched)) {
            KD_LOG << "the press meant for the moved tab goes nowhere";
            m_bArmed = false;
            m_bTookClick = true;
            m_bTakingRelease = true;
            return true;
        }
        disarm();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_bTakingRelease && isInToolbarWindow(watched)) {
            m_bTakingRelease = false;
            // Watching goes on if the guard was armed again or still expects a double click's
            // second press.
            if (!m_bArmed && !m_bTookClick) {
                stopWatching();
            }
            return true;
        }
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
        // QCursor::pos is used because Enter and Leave carry no position here.
        if ((m_bArmed || m_bTookClick) && !m_tab.contains(QCursor::pos())) {
            disarm();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace views
} // namespace kd_app
