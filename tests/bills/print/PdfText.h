#pragma once

// The text of a PDF as poppler's pdftotext reads it back, in its page
// layout (or in another of its modes: "-raw" gives the pieces in the order
// they were drawn, one blank between the pieces of a line); empty when the
// tool fails.
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString PdfText(const QString& pdf, const QString& mode = QStringLiteral("-layout"))
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {mode, pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
