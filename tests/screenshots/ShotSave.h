#pragma once

// Shows a window on the offscreen platform, lets it settle and writes its
// picture into the folder; false (said on standard error) when it could not.
#include <QDir>
#include <QTest>
#include <QWidget>
#include <cstdio>

inline bool SaveShot(QWidget& w, const QString& dir, const char* name, int settleMs = 50)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "%s was not shown\n", name);
    QTest::qWait(settleMs);
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!w.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
