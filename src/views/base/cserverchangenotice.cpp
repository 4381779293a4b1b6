#include "views/base/cserverchangenotice.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "helpers/cdisplayname.h"
#include "helpers/clogformat.h"
#include "models/cserverchange.h"
#include "views/base/alertdlg.h"
#include "views/base/cdisplayscale.h"

namespace kd_app {
namespace views {

using models::CServerChange;

namespace {

// The width of a line of a box's text at scale 1, less a margin.
constexpr int kBoxLineWidth = 300;

void tell(const QString &text, bool modal)
{
    if (text.isEmpty()) {
        return;
    }
    // Once the outcome is dealt with, over the window that takes input
    // then: a modal one, if any, would shut out a box beside it.
    QTimer::singleShot(0, qApp, [text, modal] {
        if (modal) {
            AlertDlg::information(QApplication::activeModalWidget(), CServerChangeNotice::tr("Prompt"), text);
        } else {
            AlertDlg::informationNonModal(QApplication::activeModalWidget(), CServerChangeNotice::tr("Prompt"), text);
        }
    });
}

} // namespace

CServerChange *CServerChangeNotice::watch(CServerChange *change)
{
    if (!change) {
        return nullptr;
    }
    QObject::connect(change, &CServerChange::stillUnknown, change, [change] {
        KD_LOG << change->subject() << "may have been made, told";
        tell(change->unansweredText(shownName(change->name())), false);
    });
    QObject::connect(change, &CServerChange::settled, change, [change] {
        if (change->isToldByItsForm()) {
            return;
        }
        KD_LOG << change->subject() << "told without its form, outcome:" << change->outcome();
        tell(change->outcomeText(shownName(change->name())), true);
    });
    return change;
}

QString CServerChangeNotice::shownName(const QString &name)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double factor = screen ? CDisplayScale::factorForDpi(unsigned(screen->logicalDotsPerInch())) : 1.0;
    return helpers::CDisplayName::fitted(name, QFontMetrics(QApplication::font()), int(kBoxLineWidth * factor));
}

} // namespace views
} // namespace kd_app
