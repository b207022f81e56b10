// Loaded into a built program that a test starts (LD_PRELOAD, see
// tst_programstart): the program itself carries nothing for tests. Once the
// program's first window is the active one, the probe writes to standard
// output what the program's start set up, as that window shows it, one
// "key=value" line each:
//
//   application=…    the application's name (what QSettings files it under)
//   organization=…
//   display name=…   what the window manager adds to the windows' titles
//   window=…         the active window's title
//   window icon=yes  the window has an icon of the program's (or "no")
//   context menu=…   the items of the context menu that a right click on
//                    the box with the keyboard focus brings up ("|" between
//                    them): Qt's own texts, in the language the start chose
//
// then presses Esc in the window, as a user who leaves. The program runs
// under the tests' watchdog meanwhile: a frozen event loop ends it with its
// stack on standard error.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void print(const char* key, const QString& value)
{
    std::fprintf(stdout, "%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// The items of the context menu of `box`, brought up as a right click does.
QStringList contextMenuOf(QWidget* box)
{
    QStringList items;
    if (!box)
        return items;
    const QPoint at = box->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QCoreApplication::sendEvent(box, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return items;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    menu->close();
    return items;
}

void report(QWidget* window)
{
    print("application", QCoreApplication::applicationName());
    print("organization", QCoreApplication::organizationName());
    print("display name", QGuiApplication::applicationDisplayName());
    print("window", window->windowTitle());
    print("window icon",
          window->windowIcon().isNull() ? QStringLiteral("no") : QStringLiteral("yes"));
    print("context menu", contextMenuOf(window->focusWidget()).join(QLatin1Char('|')));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &esc);
}

class StartProbe : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::WindowActivate || !o->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(o);
        if (!window->isWindow())
            return false;
        // Once the activation is handled: the window's focus is in place.
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(window)] {
            if (window)
                report(window);
        });
        return false;
    }
};

void startProbe()
{
    QCoreApplication::instance()->installEventFilter(new StartProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
