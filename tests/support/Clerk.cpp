/*
 * Drives the program's windows in tests the way a user would: keys go to the focused widget,
 * clicks land on grid cells, context menus are opened and chosen from, and shown text and tooltips
 * are read back. Dialogs are answered from a queue: OnNextDialog adds a handler and installs
 * runDialog as the dialog runner, and runDialog takes one handler per dialog. A dialog that comes
 * with an empty queue is recorded by title and rejected. The queue, that record, the modal flag
 * and the keyboard-wait function are process-wide statics. ResetDialogs empties the queue and the
 * record between tests.
 */
#include "Clerk.h"

#include "DbGrid.h"
#include "DialogExec.h"
#include "ElidedLabel.h"
#include "ScriptedUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QQueue>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace Clerk {

namespace {

// Handlers are used first in, first out, and each is consumed by exactly one dialog.
QQueue<DialogHandler>& handlers()
{
    static QQueue<DialogHandler> q;
    return q;
}

// Holds the titles of dialogs that came with no handler; UnexpectedDialogs returns them and
// empties the list.
QStringList& unexpected()
{
    static QStringList l;
    return l;
}

// Off by default, so dialogs are shown and answered without exec; RunDialogsModal sets it.
bool& modal()
{
    static bool on = false;
    return on;
}

// The default wait is qWaitForWindowActive. WaitForKeyboardWith replaces it for Show and for every
// dialog.
std::function<bool(QWidget*)>& keyboardWait()
{
    static std::function<bool(QWidget*)> wait = [](QWidget* w) {
        return QTest::qWaitForWindowActive(w);
    };
    return wait;
}

// Until `window` has the keyboard; a warning when it never gets it.
bool waitForKeyboard(QWidget* window)
{
    if (keyboardWait()(window))
        return true;
    qWarning("Clerk: the window %s never got the keyboard", qPrintable(window->windowTitle()));
    return false;
}

// Removes every '&' and then trims, so " &Save " matches "Save".
QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

int runDialog(QDialog& dialog)
{
    // With no handler queued, the dialog is rejected without ever being shown.
    if (handlers().isEmpty()) {
        unexpected() << dialog.windowTitle();
        qWarning("Clerk: a dialog came that the test did not expect: %s",
                 qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
    const DialogHandler h = handlers().dequeue();
    if (modal()) {
        // The handler's last key closes the dialog in exec()'s own loop,
        // which returns at once, as the program's does; one still open a
        // while after the handler is rejected. The while is long enough for
        // a key on its way through a busy machine; a dialog shown again
        // meanwhile is another showing, which it leaves alone.
        const int showing = dialog.property("clerkShowing").toInt() + 1;
        dialog.setProperty("clerkShowing", showing);
        // The zero-delay shot runs once exec's own loop is running, because exec below blocks this
        // call until the dialog closes.
        QTimer::singleShot(0, &dialog, [&dialog, h, showing] {
            if (!QTest::qWaitForWindowExposed(&dialog))
                qWarning("Clerk: the dialog %s was never shown", qPrintable(dialog.windowTitle()));
            (void)waitForKeyboard(&dialog);
            h(dialog);
            QTimer::singleShot(5000, &dialog, [&dialog, showing] {
                if (dialog.isVisible() && dialog.property("clerkShowing").toInt() == showing)
                    dialog.reject();
            });
        });
        return dialog.exec();
    }
    // The window the dialog came from gets the keys again afterwards.
    const QPointer<QWidget> from = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // The dialog is not executed, so the handler runs inside this call while the dialog is shown.
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowExposed(&dialog))
        qWarning("Clerk: the dialog %s was never shown", qPrintable(dialog.windowTitle()));
    (void)waitForKeyboard(&dialog);
    h(dialog);
    // A handler's last key may close the dialog through a queued call.
    for (int i = 0; i < 50 && dialog.isVisible(); ++i)
        QTest::qWait(10);
    if (dialog.isVisible())
        dialog.reject();
    if (from && from->isVisible()) {
        from->activateWindow();
        (void)waitForKeyboard(from);
        // Focus is restored only when nothing holds it once the window is active again.
        if (focus && !QApplication::focusWidget())
            focus->setFocus();
    }
    // A dialog rejected above reports Rejected here.
    return dialog.result();
}

void installRunner()
{
    SetDialogRunner(runDialog);
}

// A key to the focused widget, the way QTest delivers it (shortcuts
// included); characters outside ASCII come as a key event with their text,
// as an input method delivers them.
void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // With neither a focused widget nor an active window, the key is dropped, but events are still
    // processed.
    if (QWidget* w = Focused())
        QTest::keyClick(w, key, modifiers);
    QCoreApplication::processEvents();
}

void sendChar(QChar c)
{
    QWidget* w = Focused();
    if (!w)
        return;
    // Only printable ASCII, 0x20 through 0x7e, goes through keyClick. The release goes to whatever
    // has focus after the press, since the press may have moved it.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
        QTest::keyClick(w, char(c.unicode()));
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        if (QWidget* again = Focused())
            QApplication::sendEvent(again, &release);
    }
    QCoreApplication::processEvents();
}

// Returns an empty rect for an unknown field, a row out of range or a hidden column. Otherwise the
// cell is scrolled into view first, so visualRect lies inside the viewport.
QRect cellRect(DbGrid* grid, int row, const QString& field)
{
    const int col = grid->ColumnByField(field);
    if (col < 0 || row < 0 || row >= grid->model()->rowCount() || !grid->ColumnVisible(col))
        return {};
    const QModelIndex i = grid->model()->index(row, col);
    grid->scrollTo(i);
    QCoreApplication::processEvents();
    return grid->visualRect(i);
}

// Hands the next popup menu over once. A menu shown with popup() is open
// when the right click returns (see takeOpenMenu); one shown with exec()
// is found by the timer while it runs its own loop.
struct MenuWait
{
    std::function<void(QMenu*)> use;
    bool done = false;
    // Only the first call runs use; later calls are ignored, so the timer and takeOpenMenu may
    // both offer the same menu.
    void take(QMenu* menu)
    {
        if (done)
            return;
        done = true;
        use(menu);
    }
};

// The timer polls every 20 ms and gives up after 100 ticks, about 2 s, by passing a null menu. It
// deletes itself once it stops, and the shared pointers keep the counter and the wait alive for
// its lambda.
std::shared_ptr<MenuWait> withNextMenu(std::function<void(QMenu*)> use)
{
    auto wait = std::make_shared<MenuWait>();
    wait->use = std::move(use);
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, wait] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Polling goes on only while nothing has taken a menu, none is open and fewer than 100
        // ticks have passed.
        if (!wait->done && !menu && ++*tries < 100)
            return;
        timer->stop();
        timer->deleteLater();
        wait->take(menu);
    });
    timer->start();
    return wait;
}

// After the right click: a menu it opened with popup() is taken at once,
// before anything else can close it; then waits until the menu was handled.
void takeOpenMenu(const std::shared_ptr<MenuWait>& wait)
{
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        wait->take(menu);
    // The wait lasts up to 300 times 10 ms, about 3 s, for a menu shown with exec to be handled by
    // the timer.
    for (int i = 0; i < 300 && !wait->done; ++i)
        QTest::qWait(10);
}

QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (plain(a->text()) == plain(text))
            return a;
    return nullptr;
}

// Right click on a cell: the cell becomes current, then the grid gets the
// context-menu event the window system sends for the right button.
bool rightClickCell(DbGrid* grid, int row, const QString& field)
{
    const QRect r = cellRect(grid, row, field);
    if (r.isEmpty())
        return false;
    // The left click makes the cell current before the menu event arrives.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(),
                        grid->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(grid->viewport(), &e);
    return true;
}

} // namespace

bool Show(QWidget* window)
{
    installRunner();
    // The top-level window is shown first. A widget inside an MDI subwindow is shown through that
    // subwindow and made the area's active one.
    QWidget* top = window->window();
    if (!top->isVisible())
        top->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->show();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else if (!window->isVisible())
        window->show();
    top->raise();
    top->activateWindow();
    if (!QTest::qWaitForWindowExposed(top))
        return false;
    // The result is false when the window is not exposed or never gets the keyboard.
    if (!keyboardWait()(top))
        return false;
    QCoreApplication::processEvents();
    return window->isVisible();
}

void WaitForKeyboardWith(std::function<bool(QWidget* window)> wait)
{
    keyboardWait() = std::move(wait);
}

QWidget* Focused()
{
    if (QWidget* w = QApplication::focusWidget())
        return w;
    return QApplication::activeWindow();
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKey(key, modifiers);
}

void Type(const QString& text)
{
    for (const QChar c : text)
        sendChar(c);
}

void Enter()
{
    sendKey(Qt::Key_Return, Qt::NoModifier);
}

void Tab()
{
    sendKey(Qt::Key_Tab, Qt::NoModifier);
}

void Click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}

// Ctrl+A selects the box's contents, so the text replaces them; an empty text deletes the
// selection instead.
void TypeInto(QWidget* box, const QString& text, bool enter)
{
    Click(box);
    Key(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        Key(Qt::Key_Delete);
    else
        Type(text);
    if (enter)
        Enter();
}

// The result is true only if the grid's current index lands on that row and that field's column.
bool ClickCell(DbGrid* grid, int row, const QString& field)
{
    const QRect r = cellRect(grid, row, field);
    if (r.isEmpty())
        return false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCoreApplication::processEvents();
    const QModelIndex cur = grid->currentIndex();
    return cur.row() == row && cur.column() == grid->ColumnByField(field);
}

bool DoubleClickCell(DbGrid* grid, int row, const QString& field)
{
    const QRect r = cellRect(grid, row, field);
    if (r.isEmpty())
        return false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    // A single click comes before the double click, so the cell is current when the double click
    // arrives.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCoreApplication::processEvents();
    return true;
}

QString CellText(DbGrid* grid, int row, const QString& field)
{
    const int col = grid->ColumnByField(field);
    return col < 0 ? QString() : grid->CellText(row, col);
}

QString Rendered(const QString& text, Qt::TextFormat format)
{
    // Plain text, and auto text that does not look rich, are returned unchanged. Markdown is
    // parsed as Markdown, and every other case is parsed as HTML.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument doc;
    if (format == Qt::MarkdownText)
        doc.setMarkdown(text);
    else
        doc.setHtml(text);
    return doc.toPlainText();
}

QString ShownText(const QLabel* label)
{
    if (const auto* elided = qobject_cast<const ElidedLabel*>(label))
        return elided->ShownText();
    return Rendered(label->text(), label->textFormat());
}

QString ShownToolTip(QWidget* widget)
{
    const QPoint at = widget->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    // The event goes up to the window until a widget with a tooltip takes
    // it; left unhandled, a tip still shown from an earlier widget is not
    // this one's.
    if (!hover.isAccepted() || !QToolTip::isVisible())
        return {};
    // Looks among top-level windows for the visible label with Qt's tooltip object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<QLabel*>(w);
            tip && tip->isVisible() && w->objectName() == QLatin1String("qtooltip_label"))
            return ShownText(tip);
    return {};
}

QString CurrentField(DbGrid* grid)
{
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? grid->Column(i.column()).FieldName : QString();
}

bool ChooseFromContextMenu(DbGrid* grid, int row, const QString& field, const QString& item)
{
    // The flag is shared because the handler may run from the timer while this function waits.
    auto chosen = std::make_shared<bool>(false);
    auto wait = withNextMenu([chosen, item](QMenu* menu) {
        if (!menu) {
            qWarning("Clerk: no context menu came up for %s", qPrintable(item));
            return;
        }
        QAction* a = findAction(menu, item);
        if (a && a->isEnabled() && a->isVisible()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(a).center());
            *chosen = true;
        } else {
            qWarning("Clerk: the context menu has no enabled item %s", qPrintable(item));
            menu->close();
        }
    });
    // Marking the wait done makes the timer stop on its next tick without a menu.
    if (!rightClickCell(grid, row, field)) {
        wait->done = true;
        return false;
    }
    takeOpenMenu(wait);
    QCoreApplication::processEvents();
    return *chosen;
}

QStringList ContextMenuItems(DbGrid* grid, int row, const QString& field)
{
    auto items = std::make_shared<QStringList>();
    auto wait = withNextMenu([items](QMenu* menu) {
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator())
                *items << plain(a->text());
        // The menu is closed after its items are read, so nothing is chosen.
        menu->close();
    });
    if (!rightClickCell(grid, row, field)) {
        wait->done = true;
        return {};
    }
    takeOpenMenu(wait);
    return *items;
}

void OnNextDialog(DialogHandler handler)
{
    installRunner();
    handlers().enqueue(std::move(handler));
}

void PickRow(int row)
{
    // Clicks the row in the first visible column that has a field name, in display order, then
    // presses Enter.
    OnNextDialog([row](QDialog& dialog) {
        // The picker's list is its (first) grid.
        DbGrid* list = dialog.findChild<DbGrid*>();
        if (!list) {
            qWarning("Clerk: the dialog %s has no list", qPrintable(dialog.windowTitle()));
            return;
        }
        // A list that reads its rows as they are needed may still be filling.
        (void)QTest::qWaitFor([list, row] { return list->model()->rowCount() > row; });
        for (int c = 0; c < list->ColumnCount(); ++c) {
            const int col = list->ColumnAtPosition(c);
            if (!list->ColumnVisible(col) || list->Column(col).FieldName.isEmpty())
                continue;
            if (ClickCell(list, row, list->Column(col).FieldName))
                break;
        }
        Enter();
    });
}

void PressButton(const QString& text)
{
    OnNextDialog([text](QDialog& dialog) {
        // The first visible button whose text matches, ignoring '&' and outer spaces, is clicked.
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->isVisible() && plain(b->text()) == plain(text)) {
                Click(b);
                return;
            }
        qWarning("Clerk: the dialog %s has no button %s", qPrintable(dialog.windowTitle()),
                 qPrintable(text));
    });
}

// Polls every 5 ms for a visible modal widget that is also the active window. The timer is owned
// by m_look, so destroying the object ends the polling.
WhenBoxActive::WhenBoxActive(std::function<void(QWidget* box)> answer)
    : m_look(std::make_unique<QTimer>()), m_answered(std::make_shared<bool>(false))
{
    QTimer* look = m_look.get();
    look->setInterval(5);
    QObject::connect(look, &QTimer::timeout, look,
                     [look, answered = m_answered, answer = std::move(answer)] {
                         QWidget* box = QApplication::activeModalWidget();
                         if (!box || !box->isVisible() || QApplication::activeWindow() != box)
                             return;
                         // Once: what the answer does runs event loops of its own.
                         look->stop();
                         // The QPointer notices a box deleted while the keyboard wait runs its
                         // loop; then nothing is answered.
                         QPointer<QWidget> shown = box;
                         (void)waitForKeyboard(box);
                         if (!shown)
                             return;
                         *answered = true;
                         answer(shown);
                     });
    look->start();
}

WhenBoxActive::~WhenBoxActive() = default;

QStringList UnexpectedDialogs()
{
    // The list is copied before it is cleared, so the caller gets the titles since the last call.
    const QStringList l = unexpected();
    unexpected().clear();
    return l;
}

void RunDialogsModal(bool on)
{
    modal() = on;
}

void ResetDialogs()
{
    // The runner is installed again because a test may have set another one.
    handlers().clear();
    unexpected().clear();
    installRunner();
}

// Focus is checked before each Tab and once after the last one. Focus on a child of the widget
// also counts as reaching it.
bool TabTo(QWidget* widget, int steps)
{
    for (int i = 0; i < steps; ++i) {
        QWidget* f = Focused();
        if (f == widget || (f && widget->isAncestorOf(f)))
            return true;
        Tab();
    }
    QWidget* f = Focused();
    return f == widget || (f && widget->isAncestorOf(f));
}

// Field names are compared case-insensitively, as in LineByKeys.
bool EnterTo(DbGrid* grid, const QString& field, int steps)
{
    for (int i = 0; i < steps; ++i) {
        if (CurrentField(grid).compare(field, Qt::CaseInsensitive) == 0)
            return true;
        Enter();
    }
    return CurrentField(grid).compare(field, Qt::CaseInsensitive) == 0;
}

void PickByTyping(const QString& text)
{
    // The handler types into whatever has focus in the dialog and then presses Enter twice.
    OnNextDialog([text](QDialog&) {
        Type(text);
        Enter();
        Enter();
    });
}

bool LineByKeys(DbGrid* grid, const QString& code, const QList<QPair<QString, QString>>& cells)
{
    // A line can be started only from the Goodsnum column.
    if (CurrentField(grid).compare(QLatin1String("Goodsnum"), Qt::CaseInsensitive) != 0)
        return false;
    // The handler is queued before the Enter that can bring up the picker, so the picker finds it
    // waiting.
    PickByTyping(code);
    Enter();
    for (const auto& [field, text] : cells) {
        // The method stops at the first field Enter cannot reach, leaving the line partly filled.
        if (!EnterTo(grid, field))
            return false;
        Type(text);
        Enter();
    }
    return true;
}

void Answer(ScriptedUi& ui, int answer)
{
    ui.answer(answer);
}

} // namespace Clerk
