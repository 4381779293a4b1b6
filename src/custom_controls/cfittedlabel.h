#pragma once

#include <QLabel>
#include <QString>

namespace kd_app {
namespace custom_controls {

// A label for text from outside the client (a name, a title, an address) in
// a place whose width the window decides: the text shows as plain text,
// isolated against the characters that set its direction, and ended with an
// ellipsis where it is wider than the label (CDisplayName::fitted), with the
// whole text in the tooltip then. It is fitted each time it is drawn, so a
// new width, font or scale fits it anew; text() keeps the whole text.
//
// It never asks its layout for more than an ellipsis: the words of the
// window beside it keep their room, and the text takes what is left.
class CFittedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool isolating READ isIsolating WRITE setIsolating)

public:
    explicit CFittedLabel(QWidget *parent = nullptr);

    // Whether the text is one text from outside, to isolate as a whole
    // (the default), or the program's own words around names it isolated
    // itself (CDisplayName::isolated), which are only fitted.
    void setIsolating(bool isolating);
    bool isIsolating() const { return m_bIsolating; }

    // What the label shows at its present size.
    QString shownText() const;
    // Whether the text is cut to fit.
    bool isCut() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The whole text as it is drawn when there is room for it.
    QString wholeText() const;
    // The room for the text inside the frame and the margin.
    QRect textRect() const;

    bool m_bIsolating = true;
};

} // namespace custom_controls
} // namespace kd_app
