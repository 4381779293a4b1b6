#include "cmodualdlgsmanager.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include "helpers/clogformat.h"
#include "views/base/alertdlg.h"

namespace kd_app {
namespace views {

namespace {

const char ALERT_CLASS[] = "kd_app::views::AlertDlg";

bool isListed(const QWidget *window, const QStringList &rejected, const QStringList &closed)
{
    const QString className = QString::fromLatin1(window->metaObject()->className());
    return rejected.contains(className) || closed.contains(className);
}

// Whether a dialog to be ended waits under the top one, which is not.
bool listedModalBeneath(const QWidget *top, const QStringList &rejected, const QStringList &closed)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget *window) {
        return window != top && window->isVisible() && window->windowModality() != Qt::NonModal &&
               isListed(window, rejected, closed);
    });
}

// How many windows a window stands over.
int windowDepth(const QWidget *window)
{
    int depth = 0;
    for (const QWidget *parent = window->parentWidget(); parent; parent = parent->parentWidget()) {
        depth += parent->isWindow() ? 1 : 0;
    }
    return depth;
}

bool standsOver(const QWidget *candidate, const QWidget *window)
{
    for (const QWidget *parent = candidate->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == window) {
            return true;
        }
    }
    return false;
}

// A window putAway hid, and the window it was put away with.
struct CPutAway
{
    QPointer<QWidget> window;
    QPointer<QWidget> with;
};

std::vector<CPutAway> &putAwayWindows()
{
    static std::vector<CPutAway> windows;
    return windows;
}

bool takePutAway(QWidget *window);

// Forgets a window put away that is closed meanwhile: it must not come back.
// A dialog is rejected then, as its close does when it is shown: closed
// while hidden, a dialog would leave its exec waiting for good.
class CPutAwayWatch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Close && window && takePutAway(window)) {
            KD_LOG << "closed while put away:" << window;
            if (auto *dialog = qobject_cast<QDialog *>(window)) {
                dialog->reject();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

CPutAwayWatch &putAwayWatch()
{
    static CPutAwayWatch watch;
    return watch;
}

// Whether putAway hid the window; it is forgotten there now.
bool takePutAway(QWidget *window)
{
    std::vector<CPutAway> &windows = putAwayWindows();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [window](const CPutAway &entry) { return entry.window == window; });
    if (found == windows.end()) {
        return false;
    }
    windows.erase(found);
    window->removeEventFilter(&putAwayWatch());
    return true;
}

void endDialog(QWidget *modal)
{
    auto *alert = qobject_cast<AlertDlg *>(modal);
    if (alert && alert->isNonModal()) {
        alert->close();
    } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

} // namespace

// The home window's dialogs (profile, avatar, password, join) are not
// ended here: they step aside with it (putAway) and end with the sign-in
// (endOver), so that what the user typed outlives a call.
QStringList CModualDlgsManager::rejectedClasses(bool onlyAlerts)
{
    Q_UNUSED(onlyAlerts)
    return {ALERT_CLASS};
}

QStringList CModualDlgsManager::closedClasses(bool onlyAlerts)
{
    if (onlyAlerts) {
        return {};
    }
    return {"kd_app::views::CSelectShareContent", "kd_app::views::CDTMFDlg"};
}

void CModualDlgsManager::closeAllModualDlgs(bool onlyAlerts)
{
    const QStringList rejected = rejectedClasses(onlyAlerts);
    const QStringList closed = closedClasses(onlyAlerts);
    QPointer<QWidget> previous;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        // A dialog that refuses to go away would otherwise be found again
        // and again; leave it and everything beneath it alone.
        if (modal == previous) {
            KD_WARN << "Modal dialog did not end:" << modal;
            return;
        }
        previous = modal;
        const QString className = QString::fromLatin1(modal->metaObject()->className());
        if (rejected.contains(className)) {
            KD_LOG << "reject:" << modal;
            endDialog(modal);
        } else if (closed.contains(className)) {
            KD_LOG << "close:" << modal;
            modal->close();
        } else if (!onlyAlerts && listedModalBeneath(modal, rejected, closed)) {
            // A dialog one of ours opened (a file dialog over the avatar
            // dialog): ours cannot end while it stays on top of them.
            KD_LOG << "end the dialog over ours:" << modal;
            endDialog(modal);
        } else {
            return;
        }
    }
}

QList<QWidget *> CModualDlgsManager::windowsOver(const QWidget *window)
{
    QList<QWidget *> over;
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate != window && standsOver(candidate, window)) {
            over << candidate;
        }
    }
    std::stable_sort(over.begin(), over.end(),
                     [](const QWidget *a, const QWidget *b) { return windowDepth(a) < windowDepth(b); });
    return over;
}

void CModualDlgsManager::putAway(QWidget *window, bool itself)
{
    QList<QWidget *> windows = windowsOver(window);
    if (itself) {
        windows.prepend(window);
    }
    for (QWidget *shown : windows) {
        if (!shown->isVisible()) {
            continue;
        }
        if (shown->windowType() == Qt::Popup) {
            shown->close();
            continue;
        }
        KD_LOG << "put away:" << shown;
        putAwayWindows().push_back({shown, window});
        shown->installEventFilter(&putAwayWatch());
        // QDialog ends its exec when it is hidden as a widget; hidden by its
        // native window it waits on, unseen.
        shown->windowHandle()->hide();
    }
}

void CModualDlgsManager::bringBack(QWidget *window)
{
    std::vector<CPutAway> &windows = putAwayWindows();
    std::vector<QPointer<QWidget>> back;
    for (auto entry = windows.begin(); entry != windows.end();) {
        if (entry->with == window) {
            back.push_back(entry->window);
        } else if (entry->with) {
            ++entry;
            continue;
        }
        // Gone with the window it was put away with, or back now.
        if (entry->window) {
            entry->window->removeEventFilter(&putAwayWatch());
        }
        entry = windows.erase(entry);
    }
    QWidget *top = nullptr;
    for (const QPointer<QWidget> &hidden : back) {
        // Its owner showed it, or hid it for good, meanwhile: as its owner
        // left it.
        if (!hidden || hidden->isVisible() || hidden->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            continue;
        }
        KD_LOG << "bring back:" << hidden.data();
        hidden->show();
        top = hidden;
    }
    if (top) {
        top->raise();
        top->activateWindow();
    }
}

void CModualDlgsManager::endOver(QWidget *window)
{
    QList<QPointer<QWidget>> over;
    for (QWidget *standing : windowsOver(window)) {
        over.prepend(standing);
    }
    for (const QPointer<QWidget> &standing : over) {
        const bool putAway = standing && takePutAway(standing);
        if (!standing || (!putAway && !standing->isVisible())) {
            continue;
        }
        KD_LOG << "end:" << standing.data();
        endDialog(standing);
    }
}

} // namespace views
} // namespace kd_app
