/*
 * Wraps outside text as escaped HTML in a pre-wrap paragraph, so that a tooltip shows its
 * characters exactly.
 */
#include "cplaintext.h"

namespace kd_app {
namespace helpers {

QString CPlainText::toolTip(const QString &text)
{
    if (text.isEmpty()) {
        return QString();
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace helpers
} // namespace kd_app
