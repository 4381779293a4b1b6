#pragma once

#include <QCoreApplication>

class QUrl;
class QWidget;

namespace kd_app {
namespace views {

// Opens an address with the desktop's program for it: a web page in the
// browser, a mail address in the mail program. A machine may have neither;
// the user is then told so, with the address to copy into one himself, in a
// note that does not wait for an answer (a page's call must not stop in it).
class CUrlOpener
{
    Q_DECLARE_TR_FUNCTIONS(kd_app::views::CUrlOpener)

public:
    CUrlOpener() = delete;

    // False when the desktop took the address nowhere; the note is up then.
    static bool open(QWidget *parent, const QUrl &url);
};

} // namespace views
} // namespace kd_app
