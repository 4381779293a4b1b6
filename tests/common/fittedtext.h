#pragma once

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "showntext.h"
#include "custom_controls/cfittedlabel.h"
#include "helpers/cdisplayname.h"

namespace kdtest {

// What a label draws on its one line: a fitted label what it fits into its
// width, any other label its whole text.
inline QString drawnLine(const QLabel *label)
{
    const auto *fitted = qobject_cast<const kd_app::custom_controls::CFittedLabel *>(label);
    return fitted ? fitted->shownText() : label->text();
}

// A text without the marks that isolate a name: the characters a reader sees.
inline QString withoutIsolates(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}

// The characters a label's whole text comes to, what sets directions left out.
inline QString wholeLine(const QLabel *label)
{
    const auto *fitted = qobject_cast<const kd_app::custom_controls::CFittedLabel *>(label);
    const bool isolating = fitted && fitted->isIsolating();
    return withoutIsolates(isolating ? kd_app::helpers::CDisplayName::isolated(label->text()) : label->text());
}

// Empty when a label of text from outside draws it whole inside its width,
// or the start of it ended with an ellipsis there and the whole of it in its
// tooltip; else what is wrong.
inline QString notFitted(QLabel *label)
{
    const QString drawn = drawnLine(label);
    const int room = label->contentsRect().width();
    const int width = label->fontMetrics().horizontalAdvance(drawn);
    const QString name = label->objectName();
    if (width > room) {
        return QStringLiteral("%1 draws \"%2\", %3 px wide, in %4 px").arg(name, drawn).arg(width).arg(room);
    }
    const QString seen = withoutIsolates(drawn);
    const QString whole = wholeLine(label);
    const int ellipsis = seen.indexOf(QChar(0x2026));
    if (ellipsis < 0) {
        return seen == whole ? QString() : QStringLiteral("%1 draws \"%2\" for \"%3\"").arg(name, seen, whole);
    }
    if (ellipsis != seen.size() - 1 || !whole.startsWith(seen.left(ellipsis))) {
        return QStringLiteral("%1 cuts \"%2\" to \"%3\"").arg(name, whole, seen);
    }
    const QPoint middle = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, label->mapToGlobal(middle));
    QCoreApplication::sendEvent(label, &help);
    const QString told = QToolTip::isVisible() ? withoutIsolates(shownText(QToolTip::text())) : QString();
    QToolTip::hideText();
    return told == whole ? QString() : QStringLiteral("%1 tells \"%2\" for \"%3\"").arg(name, told, whole);
}

} // namespace kdtest
