#include "AppLook.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDebug>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTranslator>

namespace {
QPixmap drawIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // A blue tile with an open ledger on it.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x3B, 0x7D, 0xC4));
    tile.setColorAt(1, QColor(0x1C, 0x4F, 0x8F));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    QPainterPath left, right;
    left.moveTo(31, 18);
    left.cubicTo(24, 14, 16, 14, 10, 16);
    left.lineTo(10, 48);
    left.cubicTo(16, 46, 24, 46, 31, 50);
    left.closeSubpath();
    right.moveTo(33, 18);
    right.cubicTo(40, 14, 48, 14, 54, 16);
    right.lineTo(54, 48);
    right.cubicTo(48, 46, 40, 46, 33, 50);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x3B, 0x7D, 0xC4), 2));
    for (int i = 0; i < 4; ++i) {
        const double y = 24 + i * 6;
        p.drawLine(QPointF(15, y), QPointF(27, y + 1));
        p.drawLine(QPointF(37, y + 1), QPointF(49, y));
    }
    return pm;
}

// Gives every calendar the Chinese locale as it is first polished. Only the
// calendars: the program's own date and number texts are written with
// fixed formats, and the date boxes show theirs.
class CalendarLocale : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Polish)
            if (auto* c = qobject_cast<QCalendarWidget*>(o)) {
                // The week keeps its first day: the calendar already placed
                // its selected day in its grid, where the keys move from.
                const Qt::DayOfWeek first = c->firstDayOfWeek();
                c->setLocale(QLocale(QLocale::Chinese, QLocale::China));
                c->setFirstDayOfWeek(first);
            }
        return false;
    }
};
} // namespace

QIcon AppIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128})
            i.addPixmap(drawIcon(size));
        return i;
    }();
    return icon;
}

bool LoadQtTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning() << "Qt's Chinese translations (qtbase_zh_CN) are not installed";
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

void InstallChineseCalendars()
{
    static CalendarLocale* installed = nullptr;
    if (installed)
        return;
    installed = new CalendarLocale(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

void InstallAppLook()
{
    QApplication::setWindowIcon(AppIcon());
    LoadQtTranslations();
    InstallChineseCalendars();
}
