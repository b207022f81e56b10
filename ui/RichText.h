#pragma once

#include <QString>

// A tooltip, a chart's label and a label left in Qt::AutoText read a text
// that looks like HTML as rich text: a name typed as "<b>x</b>" would show
// "x" in bold, "&amp;" would show "&", and "<img src=…>" would load a file.
// Where a text shows data in such a place, it goes through here: the rich
// text whose rendering is the text as typed, spaces and all. Empty stays
// empty (no tooltip). A label that shows data takes Qt::PlainText instead.
QString RichTextOf(const QString& text);
