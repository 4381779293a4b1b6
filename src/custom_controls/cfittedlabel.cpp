/*
 * Draws a label's text fitted to its width. wholeText isolates the text when m_bIsolating is set,
 * shownText elides that to the width of textRect, and paintEvent draws the result itself in place
 * of QLabel's own painting. isCut compares the two, and event uses it to show the whole text as a
 * tooltip, only when it is cut and no tooltip has been set.
 */
#include "cfittedlabel.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "helpers/cdisplayname.h"
#include "helpers/cplaintext.h"

namespace kd_app {
namespace custom_controls {

using helpers::CDisplayName;

CFittedLabel::CFittedLabel(QWidget *parent) : QLabel(parent)
{
    // Text from outside is never read as markup.
    setTextFormat(Qt::PlainText);
}

void CFittedLabel::setIsolating(bool isolating)
{
    m_bIsolating = isolating;
    // Painting reads the flag, so the label is redrawn.
    update();
}

QString CFittedLabel::wholeText() const
{
    return m_bIsolating ? CDisplayName::isolated(text()) : text();
}

QRect CFittedLabel::textRect() const
{
    // contentsRect already leaves out the frame and contents margins; QLabel's margin() is taken
    // off inside them.
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString CFittedLabel::shownText() const
{
    return CDisplayName::elided(wholeText(), fontMetrics(), textRect().width());
}

bool CFittedLabel::isCut() const
{
    return shownText() != wholeText();
}

QSize CFittedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins frame = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    // Never wider than QLabel's own minimum: with an ellipsis of 8 px, a frame of 1 px a side and
    // a margin of 2, the answer is at most 14.
    return QSize(std::min(whole.width(), ellipsis + frame.left() + frame.right() + 2 * margin()), whole.height());
}

bool CFittedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (isCut()) {
            QToolTip::showText(help->globalPos(), helpers::CPlainText::toolTip(wholeText()), this);
        } else {
            QToolTip::hideText();
            // Returning true keeps QLabel from handling the event, while the ignore marks that
            // nothing was shown.
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void CFittedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawFrame(&painter);
    // As a plain-text label draws: an isolated text reads in the window's
    // direction, so the alignment is the window's too.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace custom_controls
} // namespace kd_app
