/*
 * Keeps one process-wide list of windows that joined the current sign-in and ends them in one pass
 * when the sign-in ends. A joining window is kept through a guarded pointer, so a window destroyed
 * meanwhile is skipped and later pruned. Closing members carry an optional ending; held members
 * carry a hold made as the window's child, whose resumed and letGo signals bring the window back
 * or end it. endSignIn ends what stands over the main window first, then walks a copy of the list.
 */
#include "csigninwindows.h"

#include <algorithm>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "helpers/clogformat.h"
#include "views/base/cmodualdlgsmanager.h"

namespace kd_app {
namespace views {

namespace {

// A window that joined: held (hold set) or ended.
struct CMember
{
    // Guarded, so a destroyed window reads as null and is skipped or pruned.
    QPointer<QWidget> window;
    std::function<void()> ending;
    // Set only for joinHeld; its presence decides hold versus close in endSignIn.
    QPointer<models::CSignInHold> hold;
};

std::vector<CMember> &members()
{
    // A function-local static, built on first use and shared by every caller.
    static std::vector<CMember> joined;
    return joined;
}

void join(CMember member)
{
    std::vector<CMember> &joined = members();
    // Destroyed windows are pruned only here, on each join, so the list does not grow with dead
    // entries.
    joined.erase(std::remove_if(joined.begin(), joined.end(), [](const CMember &old) { return !old.window; }),
                 joined.end());
    joined.push_back(std::move(member));
}

} // namespace

void CSignInWindows::joinClosing(QWidget *window, std::function<void()> ending)
{
    join({window, std::move(ending), nullptr});
}

void CSignInWindows::joinHeld(QWidget *window, std::function<void()> letGo)
{
    // A child of the window, so it goes with the window and its guarded pointer then reads null.
    auto *hold = new models::CSignInHold(window);
    // Connected with the window as context, so neither reaction runs once the window is gone.
    QObject::connect(hold, &models::CSignInHold::resumed, window, [window] {
        KD_LOG << "given back:" << window;
        CModualDlgsManager::bringBack(window);
    });
    QObject::connect(hold, &models::CSignInHold::letGo, window, [window, letGo] {
        KD_LOG << "let go:" << window;
        CModualDlgsManager::endOver(window);
        // Same fallback as a closing member: without a callback the window is simply closed.
        if (letGo) {
            letGo();
        } else {
            window->close();
        }
    });
    join({window, {}, hold});
}

void CSignInWindows::endSignIn(QWidget *mainWindow)
{
    KD_LOG << "the sign-in ended";
    CModualDlgsManager::endOver(mainWindow);
    // A copy: an ending may open or close windows that join or leave.
    const std::vector<CMember> joined = members();
    // A held window that is not visible is left untouched: there is nothing to put away.
    for (const CMember &member : joined) {
        QWidget *window = member.window;
        if (!window) {
            continue;
        }
        if (member.hold) {
            if (window->isVisible()) {
                KD_LOG << "hold:" << window;
                member.hold->hold();
                // The hold is taken before the window is put away.
                CModualDlgsManager::putAway(window, true);
            }
            continue;
        }
        KD_LOG << "close:" << window;
        CModualDlgsManager::endOver(window);
        // Whatever stands over the window is ended first, then the window by its callback or by
        // closing.
        if (member.ending) {
            member.ending();
        } else {
            window->close();
        }
    }
}

} // namespace views
} // namespace kd_app
