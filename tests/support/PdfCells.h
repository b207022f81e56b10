#pragma once

// The ruled cells of a table printed into a PDF, as a reader of the paper
// sees them. Poppler draws the page into a picture (pdftoppm), where the
// table's rules are found, and reads its words with their boxes
// (pdftotext -bbox, which reads a glyph whether or not a clip hides it). A
// word belongs to the cell that holds its middle. What the reader could not
// see whole is told with the word's cell:
// - a word whose box runs over a rule of its cell (into the next cell, or
//   under the rule);
// - a word of Latin characters (a number, a date, a code) whose ink, in the
//   picture, stops short of an end of its box by more than a glyph's side
//   bearing: a clip inside the cell cut its first or last glyph. (Chinese
//   text is not judged so: a full-width bracket is drawn in half of its
//   box.)
//
// Needs poppler-utils and Qt Gui.

#include "PdfText.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

// A word as poppler reads it: its text and its box, in pixels of the
// picture. The box's height follows the word's type size, whatever its
// letters.
struct PdfWord
{
    QString text;
    QRectF box;
};

struct PdfCell
{
    QRectF box;           // from rule to rule, in pixels of the picture
    QRectF inside;        // between the rules
    QString text;         // its words left to right, one blank between
    QList<PdfWord> words; // the same words with their boxes
    QStringList faults;   // what of it is not seen whole, as the reader tells it

    // What the reader sees: the text, and what of it is not whole.
    QString seen() const
    {
        return faults.isEmpty()
                   ? text
                   : text + QStringLiteral(" [%1]").arg(faults.join(QStringLiteral(", ")));
    }
};

namespace pdfcells {

// A run of adjacent pixel rows or columns that are all a rule.
struct Rule
{
    int first, last;
};

inline std::vector<Rule> rulesOf(const std::vector<bool>& isRule)
{
    std::vector<Rule> rules;
    for (int i = 0; i < int(isRule.size()); ++i) {
        if (!isRule[size_t(i)])
            continue;
        if (!rules.empty() && rules.back().last == i - 1)
            rules.back().last = i;
        else
            rules.push_back({i, i});
    }
    return rules;
}

inline bool isLatin(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A pixel darker than this is ink or rule; the shading of a title row is not.
constexpr uchar kDark = 128;
// A side bearing of a Latin glyph stays under this part of its box's height.
constexpr double kBearing = 0.12;

} // namespace pdfcells

// The rows of cells of one page (1-based), top to bottom, each row's cells
// left to right; empty when the page cannot be read.
inline QList<QList<PdfCell>> ReadPdfCells(const QString& pdf, int page)
{
    using namespace pdfcells;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page"));
    const QString pageArg = QString::number(page);
    PopplerOutput(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-f"), pageArg, QStringLiteral("-l"), pageArg,
                   QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                   QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    const QImage image =
        QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    const QByteArray html = PopplerOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), pageArg,
                                      QStringLiteral("-l"), pageArg, pdf, QStringLiteral("-")});
    if (image.isNull() || html.isEmpty())
        return {};
    const int w = image.width(), h = image.height();
    std::vector<const uchar*> lines(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        lines[size_t(y)] = image.constScanLine(y);

    // The table's horizontal rules are the longest dark runs of the page:
    // each spans the whole table, where no text comes near. The rule under a
    // two-level heading spans that heading's columns only: the titles read
    // as one row, a heading's cell holding it and its captions.
    std::vector<int> longest(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* line = lines[size_t(y)];
        int runLength = 0, most = 0;
        for (int x = 0; x < w; ++x) {
            runLength = line[x] < kDark ? runLength + 1 : 0;
            most = std::max(most, runLength);
        }
        longest[size_t(y)] = most;
    }
    const int widest = *std::max_element(longest.begin(), longest.end());
    std::vector<bool> isRow(static_cast<size_t>(h), false);
    for (int y = 0; y < h; ++y)
        isRow[size_t(y)] = widest > 0 && longest[size_t(y)] >= widest * 9 / 10;
    const std::vector<Rule> rows = rulesOf(isRow);

    // Between two of them, a vertical rule is dark from top to bottom: no
    // text fills the height of its row.
    QList<QList<PdfCell>> cells;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const int from = rows[i].last + 1, to = rows[i + 1].first;
        if (to <= from)
            continue;
        std::vector<bool> isColumn(static_cast<size_t>(w), true);
        for (int y = from; y < to; ++y) {
            const uchar* line = lines[size_t(y)];
            for (int x = 0; x < w; ++x)
                if (line[x] >= kDark)
                    isColumn[size_t(x)] = false;
        }
        const std::vector<Rule> columns = rulesOf(isColumn);
        QList<PdfCell> row;
        for (size_t k = 0; k + 1 < columns.size(); ++k) {
            PdfCell cell;
            cell.box = QRectF(QPointF(columns[k].first, rows[i].first),
                              QPointF(columns[k + 1].last + 1, rows[i + 1].last + 1));
            cell.inside =
                QRectF(QPointF(columns[k].last + 1, from), QPointF(columns[k + 1].first, to));
            row.append(cell);
        }
        cells.append(row);
    }

    // The ink of a word inside its cell: its first and last columns of
    // pixels, -1 when none.
    auto inkOf = [&](const QRectF& word, const QRectF& inside) {
        const QRect r = word.toAlignedRect().intersected(inside.toAlignedRect());
        int first = -1, last = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (lines[size_t(y)][x] < kDark) {
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair{first, last};
    };

    // Words, in points of the page, in the order of their lines.
    QXmlStreamReader xml(html);
    double scale = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            scale = w / a.value(QLatin1String("width")).toDouble();
            continue;
        }
        if (xml.name() != QLatin1String("word") || scale <= 0)
            continue;
        auto at = [&](const char* name) { return a.value(QLatin1String(name)).toDouble() * scale; };
        const QRectF word(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
        const QString text = xml.readElementText();
        for (QList<PdfCell>& row : cells)
            for (PdfCell& cell : row) {
                if (!cell.box.contains(word.center()))
                    continue;
                cell.text += (cell.text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
                cell.words.append({text, word});
                QStringList faults;
                if (word.left() < cell.box.left())
                    faults << QStringLiteral("over the left rule");
                if (word.right() > cell.box.right())
                    faults << QStringLiteral("over the right rule");
                if (word.top() < cell.box.top() || word.bottom() > cell.box.bottom())
                    faults << QStringLiteral("over a rule above or below");
                if (faults.isEmpty() && isLatin(text)) {
                    const auto [first, last] = inkOf(word, cell.inside);
                    const double bearing = kBearing * word.height();
                    if (first < 0)
                        faults << QStringLiteral("hidden");
                    else if (first - word.left() > bearing)
                        faults << QStringLiteral("cut on the left");
                    else if (word.right() - (last + 1) > bearing)
                        faults << QStringLiteral("cut on the right");
                }
                for (const QString& f : faults)
                    if (!cell.faults.contains(f))
                        cell.faults << f;
            }
    }
    return cells;
}
