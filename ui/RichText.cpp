#include "RichText.h"

QString RichTextOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The element makes Qt take the whole as rich text, whatever the text
    // starts with; pre-wrap keeps runs of spaces and still wraps a long tip.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</span>");
}
