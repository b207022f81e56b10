#pragma once

// The text of a PDF as poppler's pdftotext reads it back, in its page
// layout; empty when the tool fails.
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
