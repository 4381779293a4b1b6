/*
 * Hands an address to the desktop and, when nothing takes it, shows a copyable note with the text
 * the user needs instead.
 */
#include "curlopener.h"

#include <QUrl>

#include "app/cplatform.h"
#include "helpers/clogformat.h"
#include "views/base/alertdlg.h"

namespace kd_app {
namespace views {

bool CUrlOpener::open(QWidget *parent, const QUrl &url)
{
    const bool opened = CPlatform::openUrl(url);
    KD_LOG << "opened:" << opened;
    if (opened) {
        return true;
    }
    // A mail program needs only the addresses, which is what the user copies.
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    const QString text = mail ? tr("No mail program could be opened on this computer. To write, copy the address "
                                   "into a mail program:")
                              : tr("No web browser could be opened on this computer. To see the page, copy its "
                                   "address into a browser:");
    const QString address = mail ? url.path() : url.toString();
    // Shown only when opening failed, so the return value tells the caller whether the note is up.
    AlertDlg::informationToCopy(parent, tr("Note"), text + QStringLiteral("\n\n") + address);
    return false;
}

} // namespace views
} // namespace kd_app
