#pragma once

#include "BaseMdiFindGo.h"
#include "Clerk.h"
#include "DbGrid.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QSize>
#include <QTest>

// The two sizes of a shop's screen, 1,024 x 768 and 1,600 x 1,000, less the
// main window's menu, tool bar and status bar.
inline const QSize kSmallScreen(1024, 768 - 80);
inline const QSize kLargeScreen(1600, 1000 - 80);

// A report window shown at a size as a clerk sees it: every tool button
// whole inside the window and the grid with room for rows (the watchdog
// fails a window whose showing freezes the loop).
inline void CheckReportWindowAt(TBaseMdifindGofrm* w, QSize size)
{
    QVERIFY(w);
    w->resize(size);
    QVERIFY(Clerk::Show(w));
    const QRect inside = w->rect();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w) || qobject_cast<QWidget*>(b->parent()) == w->DBGridEh1)
            continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        QVERIFY2(inside.contains(r), qPrintable(b->objectName() + QStringLiteral(" is cut off")));
    }
    DbGrid* grid = w->DBGridEh1;
    QVERIFY(grid->isVisible());
    QVERIFY2(grid->viewport()->height() >= 5 * grid->verticalHeader()->defaultSectionSize(),
             "the grid has no room for its rows");
}

// The main window's area for child windows, shown at a size: report windows
// open in it while it lives.
struct ChildArea
{
    QMdiArea area;
    explicit ChildArea(QSize size)
    {
        area.resize(size);
        area.show();
        SetMdiArea(&area);
    }
    ~ChildArea() { SetMdiArea(nullptr); }
    ChildArea(const ChildArea&) = delete;
    ChildArea& operator=(const ChildArea&) = delete;
};
