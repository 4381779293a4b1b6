#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "models/screenthread.h"

class QWidget;

namespace kd_app {
namespace views {

// A widget's own picture for a capture thread: what the widget renders,
// whatever windows lie over it on the screen. The capture thread gets the
// newest picture and, by asking, has the graphical thread take the next one
// there; a widget that has not painted since its last picture is not
// rendered again.
class CWidgetFrameSource : public QObject
{
    Q_OBJECT

public:
    // Watches the widget and every widget inside it; a child of the widget.
    explicit CWidgetFrameSource(QWidget *widget);
    ~CWidgetFrameSource() override;

    // For the capture thread; safe to call after this object is gone (it
    // then gives no picture). Null while the widget is hidden and before
    // its first picture.
    models::ScreenThread::FrameSource frames() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shared;

    void watch(QObject *object);
    void takePicture();

    QPointer<QWidget> m_pWidget;
    std::shared_ptr<Shared> m_shared;
    // Painted since the last picture, or never pictured.
    bool m_bChanged = true;
    // Our own rendering paints the widget too; that is no change.
    bool m_bTaking = false;
    bool m_bWarned = false;
};

} // namespace views
} // namespace kd_app
