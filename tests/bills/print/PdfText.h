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
    // The CJK font draws some characters and their radicals (页 and ⻚, 入
    // and ⼊, 角 and ⻆, 门 and ⻔) with one glyph, which the extraction reads
    // back as the radical. The Kangxi radicals go by the normalisation; the
    // supplement's have no decomposition.
    return QString::fromUtf8(p.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .replace(QChar(0x2EDA), QChar(0x9875))
        .replace(QChar(0x2EC6), QChar(0x89D2))
        .replace(QChar(0x2EE8), QChar(0x95E8));
}
