#pragma once

#include <QByteArray>
#include <QString>

class QFont;
class QPrinter;

// A font to print with, as it must be set for the PDF's text: Latin text
// unshaped keeps one glyph a character, so that a code such as GS00002 or
// 330ml among Chinese text is extracted, searched and copied as printed
// (shaped, its digits come out of the PDF as no text at all).
QFont PrintFont(QFont font);

// Qt's PDF writer gives every glyph of an embedded font the first code
// point the font maps to it. The CJK fonts draw a radical and its
// ideograph (⽇ and 日, ⻚ and 页, and some extension-A characters and
// their unified twins) with one glyph, and the radicals come first, so a
// reader extracts "⽇期" for 日期 and search and copy fail. These rewrite
// the PDF's text maps so that such a glyph reads as the unified ideograph
// it is printed for.

// The PDF with its text maps rewritten; the input unchanged when it holds
// no such glyph or is not laid out as Qt writes it.
QByteArray MapPdfTextToIdeographs(const QByteArray& pdf);

// Rewrites the file in place; false when it cannot be read or written.
bool MapPdfFileTextToIdeographs(const QString& path);

// After painting on a printer: when it printed into a PDF file, that file.
void MapPrintedPdfText(const QPrinter& printer);
