#pragma once

#include <memory>

#include "views/base/cbasewgt.h"

class QMouseEvent;

namespace Ui {
class CAudioModeWidget;
}

namespace kd_app {
namespace views {

// The panel of an audio-only call: a dark area with the microphone's state in
// its middle. It reports mouse movement and presses, plain movement included,
// so that the layout engine can show its toolbar: all of them, over whichever
// of its parts the pointer is.
class CAudioModeWidget : public CBaseWgt
{
    Q_OBJECT

public:
    explicit CAudioModeWidget(QWidget *parent);
    ~CAudioModeWidget() override;

    // Takes the microphone's enabled state: true shows the unmuted image.
    void setMicMuted(bool micEnabled);

signals:
    void sigMouseMove(QMouseEvent *event);
    void sigMousePress(QMouseEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void onDpiChanged() override;

private:
    // The panel's own window, or the native window of one of its parts.
    bool isPanelWindow(const QObject *object) const;

    std::unique_ptr<Ui::CAudioModeWidget> ui;
};

} // namespace views
} // namespace kd_app
