#include "caudiomodewidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "ui_caudiomodewidget.h"

namespace kd_app {
namespace views {

CAudioModeWidget::CAudioModeWidget(QWidget *parent) : CBaseWgt(parent), ui(std::make_unique<Ui::CAudioModeWidget>())
{
    ui->setupUi(this);
    helpers::CGeneralUtils::setStyle(this, QStringLiteral(":/resources/qss/audio-mode-widget.qss"));
}

CAudioModeWidget::~CAudioModeWidget() = default;

void CAudioModeWidget::setMicMuted(bool micEnabled)
{
    KD_LOG << "micEnabled:" << micEnabled;
    ui->m_pWgtAudioStatus->setStyleSheet(
        micEnabled ? QStringLiteral("border-image:url(:/resources/images/audio_unmute-1x.png) no-repeat")
                   : QStringLiteral("border-image:url(:/resources/images/audio_mute-1x.png) no-repeat"));
}

// The pointer is watched where the program hands it to the panel's windows,
// before any part of the panel takes it: a part without mouse tracking (the
// microphone's picture) swallows plain movement, and a part may have a
// native window of its own (a video call before leaves the background one),
// whose events the panel's own window never sees.
bool CAudioModeWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::MouseButtonPress) && isPanelWindow(watched)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseMove) {
            emit sigMouseMove(mouse);
        } else {
            emit sigMousePress(mouse);
        }
    }
    return CBaseWgt::eventFilter(watched, event);
}

bool CAudioModeWidget::isPanelWindow(const QObject *object) const
{
    const QWindow *own = windowHandle();
    // Native parts' windows are children of the panel's; the windows it owns
    // (the toolbar) are only transient to it, and are not its parts.
    for (const QWindow *window = qobject_cast<const QWindow *>(object); window && own; window = window->parent()) {
        if (window == own) {
            return true;
        }
    }
    return false;
}

void CAudioModeWidget::showEvent(QShowEvent *event)
{
    m_dpiScaler.init(width(), height(), this);
    // Every event of the program passes the filter: only while shown.
    QCoreApplication::instance()->installEventFilter(this);
    CBaseWgt::showEvent(event);
}

void CAudioModeWidget::hideEvent(QHideEvent *event)
{
    QCoreApplication::instance()->removeEventFilter(this);
    CBaseWgt::hideEvent(event);
}

void CAudioModeWidget::onDpiChanged()
{
    CBaseWgt::onDpiChanged();
    m_dpiScaler.scaleWindow(m_fStretchFactor, this);
}

} // namespace views
} // namespace kd_app
