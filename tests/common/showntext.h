#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace kdtest {

// The characters a text comes to on screen in the given format: itself when
// it is read as plain text, else what its markup lays out. Tooltips are
// always read as Qt::AutoText.
inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool markup = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel *label)
{
    return shownText(label->text(), label->textFormat());
}

} // namespace kdtest
