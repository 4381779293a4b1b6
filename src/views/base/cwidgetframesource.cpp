#include "cwidgetframesource.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QWidget>

#include "helpers/clogformat.h"

namespace kd_app {
namespace views {

// What the capture thread and the graphical thread share; it outlives the
// source while the capture thread holds a frame function.
struct CWidgetFrameSource::Shared
{
    QMutex mutex;
    QImage picture;
    // A request for the next picture is on its way to the graphical thread.
    bool requested = false;
    // Read on the graphical thread only.
    QPointer<CWidgetFrameSource> owner;
};

CWidgetFrameSource::CWidgetFrameSource(QWidget *widget)
    : QObject(widget), m_pWidget(widget), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    watch(widget);
}

CWidgetFrameSource::~CWidgetFrameSource()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->picture = QImage();
}

models::ScreenThread::FrameSource CWidgetFrameSource::frames() const
{
    std::shared_ptr<Shared> shared = m_shared;
    return [shared] {
        QMutexLocker lock(&shared->mutex);
        if (!shared->requested) {
            shared->requested = true;
            QMetaObject::invokeMethod(
                qApp,
                [shared] {
                    if (CWidgetFrameSource *owner = shared->owner) {
                        owner->takePicture();
                    }
                },
                Qt::QueuedConnection);
        }
        return shared->picture;
    };
}

void CWidgetFrameSource::watch(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType()) {
            watch(child);
        }
    }
}

bool CWidgetFrameSource::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A web view makes the widget that shows its page when the page comes.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType()) {
            watch(child);
        }
        m_bChanged = true;
        break;
    case QEvent::Paint:
        if (!m_bTaking) {
            m_bChanged = true;
        }
        break;
    case QEvent::Resize:
    case QEvent::Show:
        m_bChanged = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CWidgetFrameSource::takePicture()
{
    QImage picture;
    if (m_pWidget && m_pWidget->isVisible()) {
        if (!m_bChanged) {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requested = false;
            return;
        }
        const qreal ratio = m_pWidget->devicePixelRatioF();
        picture = QImage(m_pWidget->size() * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        m_bTaking = true;
        m_pWidget->render(&picture);
        m_bTaking = false;
        m_bChanged = false;
        if (picture.isNull() && !m_bWarned) {
            KD_WARN << "no picture of" << m_pWidget;
            m_bWarned = true;
        }
    } else {
        // Shown again, it is pictured anew.
        m_bChanged = true;
    }
    QMutexLocker lock(&m_shared->mutex);
    m_shared->picture = picture;
    m_shared->requested = false;
}

} // namespace views
} // namespace kd_app
