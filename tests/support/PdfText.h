#pragma once

// What poppler's tools read back from a printed PDF.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The standard output of a poppler tool (pdftotext, pdftoppm) run on
// `args`; empty when it fails.
inline QByteArray PopplerOutput(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The text of a PDF as pdftotext reads it back, in its page layout (or in
// another of its modes: "-raw" gives the pieces in the order they were
// drawn, one blank between the pieces of a line); empty when the tool
// fails.
inline QString PdfText(const QString& pdf, const QString& mode = QStringLiteral("-layout"))
{
    return QString::fromUtf8(
        PopplerOutput(QStringLiteral("pdftotext"), {mode, pdf, QStringLiteral("-")}));
}
