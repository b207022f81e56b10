/*
 * Rewrites the ToUnicode maps of a printed PDF. Glyphs that radicals or extension-A characters
 * share with unified ideographs are then mapped to the unified ideograph. A table built once from
 * the print font pairs each such lower code point with its ideograph. mapRangeLine applies that
 * table to bfrange lines. MapPdfTextToIdeographs splices the changed CMap streams back into the
 * file and fixes their /Length values, the xref offsets and startxref. Any structure it does not
 * recognise returns the PDF unchanged.
 */
#include "PdfTextMap.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <vector>

namespace {
// A code point below the unified ideographs → the unified ideograph the
// print font draws with the same glyph (the radicals, and the extension-A
// characters the font draws as a unified one, 㬵 for 胶).
const QHash<ushort, ushort>& ideographOfSharedGlyph()
{
    // Built on first use and kept. If the font is missing, the table stays empty and no PDF
    // changes.
    static const QHash<ushort, ushort> table = [] {
        QHash<ushort, ushort> t;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        if (!font.isValid())
            return t;
        auto glyphs = [&](int from, int to, QString* chars) {
            for (int c = from; c <= to; ++c)
                *chars += QChar(char16_t(c));
            return font.glyphIndexesForString(*chars);
        };
        QString unified;
        const QList<quint32> ug = glyphs(0x4E00, 0x9FFF, &unified);
        QHash<quint32, ushort> ideographOfGlyph;
        // Glyph 0 means the font lacks the character. When several ideographs share a glyph, the
        // lowest code point is kept.
        for (qsizetype i = 0; i < ug.size() && i < unified.size(); ++i)
            if (ug[i] != 0 && !ideographOfGlyph.contains(ug[i]))
                ideographOfGlyph.insert(ug[i], unified[i].unicode());
        QString below;
        const QList<quint32> bg = glyphs(0x2E80, 0x4DBF, &below);
        for (qsizetype i = 0; i < bg.size() && i < below.size(); ++i) {
            const auto it = ideographOfGlyph.constFind(bg[i]);
            if (bg[i] != 0 && it != ideographOfGlyph.cend())
                t.insert(below[i].unicode(), it.value());
        }
        return t;
    }();
    return table;
}

QByteArray hex4(uint v)
{
    // At least four upper-case hex digits: 0xA gives <000A> and 0x4E2D gives <4E2D>. Larger values
    // keep all their digits.
    return '<' + QByteArray::number(v, 16).toUpper().rightJustified(4, '0') + '>';
}

// One bfrange line with its shared glyphs read as the ideographs; the line
// itself when it holds none. A linear range that changes becomes an array.
QByteArray mapRangeLine(const QByteArray& line, bool* changed)
{
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const QString text = QString::fromLatin1(line);
    QList<QString> hex;
    for (auto it = token.globalMatch(text); it.hasNext();)
        hex << it.next().captured(1);
    // Lines with fewer than three tokens, such as codespace or bfchar lines, are left alone.
    if (hex.size() < 3)
        return line;
    const uint first = hex[0].toUInt(nullptr, 16), last = hex[1].toUInt(nullptr, 16);
    if (last < first || last - first > 0xFFFF)
        return line;
    std::vector<QString> targets;
    if (line.contains('[')) {
        targets.assign(hex.begin() + 2, hex.end());
    } else {
        if (hex[2].size() != 4)
            return line;
        // A linear range maps glyph g to start + (g - first). For example, <0010> <0012> <2F08>
        // expands to 2f08, 2f09 and 2f0a.
        const uint start = hex[2].toUInt(nullptr, 16);
        for (uint g = first; g <= last; ++g)
            targets.push_back(QString::number(start + (g - first), 16));
    }
    const QHash<ushort, ushort>& table = ideographOfSharedGlyph();
    bool any = false;
    QByteArray out = hex4(first) + ' ' + hex4(last) + " [";
    for (const QString& t : targets) {
        const uint v = t.toUInt(nullptr, 16);
        // Only targets of up to four digits are looked up. Longer ones are copied unchanged, apart
        // from upper case.
        if (t.size() <= 4 && table.contains(ushort(v))) {
            out += hex4(table.value(ushort(v))) + ' ';
            any = true;
        } else {
            out += '<' + t.toUpper().toLatin1() + "> ";
        }
    }
    out += ']';
    // A range with no match is returned byte for byte, so its stream is not rewritten.
    if (!any)
        return line;
    *changed = true;
    return out;
}

struct Edit
{
    qsizetype pos, size;
    QByteArray text;
};
} // namespace

QByteArray MapPdfTextToIdeographs(const QByteArray& pdf)
{
    static const QByteArray marker("/CIDInit /ProcSet findresource begin");
    std::vector<Edit> edits;
    // The marker is searched in the raw bytes, so only uncompressed CMap streams are found.
    for (qsizetype at = pdf.indexOf(marker); at >= 0; at = pdf.indexOf(marker, at + 1)) {
        // The stream's dictionary "<< /Length n >>" and "stream" just before it.
        const qsizetype streamKw = pdf.lastIndexOf("stream", at);
        const qsizetype lengthKw = pdf.lastIndexOf("/Length ", streamKw);
        // "/Length " must begin at most 64 bytes before the marker. Otherwise the whole PDF is
        // returned unmodified.
        if (streamKw < 0 || lengthKw < 0 || at - lengthKw > 64)
            return pdf;
        const qsizetype numberAt = lengthKw + 8;
        qsizetype numberEnd = numberAt;
        while (numberEnd < pdf.size() && std::isdigit(uchar(pdf[numberEnd])))
            ++numberEnd;
        bool ok = false;
        const qsizetype length = pdf.mid(numberAt, numberEnd - numberAt).toLongLong(&ok);
        if (!ok || at + length > pdf.size())
            return pdf;
        // Lines are rejoined with the same newlines, so the body differs only in the ranges that
        // were rewritten.
        const QList<QByteArray> lines = pdf.mid(at, length).split('\n');
        QByteArray body;
        bool changed = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                body += '\n';
            body += lines[i].startsWith('<') ? mapRangeLine(lines[i], &changed) : lines[i];
        }
        if (!changed)
            continue;
        // Each stream adds two edits in file order, the length digits first and then the body.
        // Both the splice loop and moved() rely on that order.
        edits.push_back({numberAt, numberEnd - numberAt, QByteArray::number(body.size())});
        edits.push_back({at, length, body});
    }
    if (edits.empty())
        return pdf;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // Searching from just before startxref skips the "xref" inside the word "startxref" itself.
    const qsizetype xref = pdf.lastIndexOf("xref\n", startxref - 1);
    if (startxref < 0 || xref < 0 || xref < edits.back().pos)
        return pdf;
    // Shifts a file offset by the size change of every edit before it. For example, a body that
    // grows from 120 to 150 bytes, with its length still three digits, moves every later object by
    // 30.
    auto moved = [&](qsizetype offset) {
        qsizetype by = 0;
        for (const Edit& e : edits)
            if (e.pos < offset)
                by += e.text.size() - e.size;
        return offset + by;
    };
    QByteArray out;
    qsizetype from = 0;
    for (const Edit& e : edits) {
        out += pdf.mid(from, e.pos - from) + e.text;
        from = e.pos + e.size;
    }
    out += pdf.mid(from, xref - from);
    // The cross-reference table: "first count" and then one
    // "oooooooooo ggggg n" line for every object, whose offsets move with
    // the text before them.
    QList<QByteArray> table = pdf.mid(xref, startxref - xref).split('\n');
    for (QByteArray& row : table) {
        // Only in-use entries of the usual ten-digit form, ending in n, are moved. Free entries
        // and other lines pass through unchanged.
        if (row.size() >= 18 && row.at(10) == ' ' && row.trimmed().endsWith(" n")) {
            bool ok = false;
            const qsizetype offset = row.left(10).toLongLong(&ok);
            if (ok)
                row.replace(0, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
        }
    }
    out += table.join('\n');
    out += "startxref\n" + QByteArray::number(moved(xref));
    const qsizetype eof = pdf.indexOf("%%EOF", startxref);
    out += eof >= 0 ? "\n" + pdf.mid(eof) : QByteArray("\n%%EOF\n");
    return out;
}

bool MapPdfFileTextToIdeographs(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray mapped = MapPdfTextToIdeographs(pdf);
    if (mapped == pdf)
        return true;
    // QSaveFile replaces the file only on commit, so a failed write leaves the original PDF in
    // place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(mapped) != mapped.size())
        return false;
    return out.commit();
}

void MapPrintedPdfText(const QPrinter& printer)
{
    // Only a PDF printer with an output file is mapped, and the result is not reported.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        MapPdfFileTextToIdeographs(printer.outputFileName());
}

QFont PrintFont(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
