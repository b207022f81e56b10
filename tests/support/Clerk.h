#pragma once

// Drives windows the way a clerk does: key presses and mouse clicks on the
// shown widgets, never the windows' functions. The window under test is
// shown and active; keys go to the widget that has the focus, so a cell
// editor that opens on the first key takes the rest of the text, as it does
// for a person.
//
//   Clerk::Show(window);
//   Clerk::ClickCell(grid, 0, "Goodsnum");
//   Clerk::PickRow(2);          // the picker Enter opens: its third row
//   Clerk::Enter();
//   Clerk::Type("12"); Clerk::Enter();
//
// Modal dialogs (pickers, the column dialog, message boxes of the real
// operator interface) come through ExecDialog: each one takes the next
// handler queued with OnNextDialog, PickRow, PressButton. A dialog that
// comes without one is refused and reported by UnexpectedDialogs(). Message
// boxes of the scripted operator interface (ScriptedUi) are answered by its
// own queue (Answer).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <memory>

class DbGrid;
class QDialog;
class QLabel;
class QMenu;
class QTimer;
class QWidget;
class ScriptedUi;

namespace Clerk {

// Shows a window (and the main window or MDI area it lives in), activates
// it and waits until it is exposed and has the keyboard. False when it
// never had.
bool Show(QWidget* window);

// How Show, the dialog runner and WhenBoxActive wait until a window has the
// keyboard: by default until Qt takes it as the active window; the tests
// that press keys through the X server wait for the window manager as well
// (XKeys::Ready sets it).
void WaitForKeyboardWith(std::function<bool(QWidget* window)> wait);

// The widget that has the keyboard focus (the active window's when the
// platform gives no focus widget).
QWidget* Focused();

// Keys to the focused widget, one at a time.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Type(const QString& text);
void Enter();
void Tab();

// Mouse clicks at the middle of a widget.
void Click(QWidget* widget);
// Focuses a box by clicking it, selects its text (Ctrl+A) and types over
// it; with `enter`, Enter follows.
void TypeInto(QWidget* box, const QString& text, bool enter = false);

// A grid's cell by record and field name (case ignored): clicked with the
// mouse at the cell's rectangle, scrolled into view first. False when the
// grid shows no such cell.
bool ClickCell(DbGrid* grid, int row, const QString& field);
bool DoubleClickCell(DbGrid* grid, int row, const QString& field);
// The cell's text as the grid shows it.
QString CellText(DbGrid* grid, int row, const QString& field);
// The current cell's field name (as the column shows it), empty when none.
QString CurrentField(DbGrid* grid);

// Right-clicks the cell and chooses a context-menu item by its text. False
// when no menu or no enabled item of that text came up.
bool ChooseFromContextMenu(DbGrid* grid, int row, const QString& field, const QString& item);
// The enabled items of the context menu that a right-click on the cell
// brings up (the menu is closed again).
QStringList ContextMenuItems(DbGrid* grid, int row, const QString& field);

// ---- what the clerk sees
// A text as a widget that takes this format draws it: rich text (Qt::AutoText
// reads text that looks like HTML as rich text) rendered as Qt renders it,
// tags gone, entities read, an image as its placeholder character.
QString Rendered(const QString& text, Qt::TextFormat format = Qt::AutoText);
// A label's text as it is drawn (an ElidedLabel's: the shortened text).
QString ShownText(const QLabel* label);
// The tooltip that the mouse resting on the widget brings up, as it is
// drawn; empty when none comes up.
QString ShownToolTip(QWidget* widget);

// ---- modal dialogs
using DialogHandler = std::function<void(QDialog&)>;
// The next modal dialog is shown, then handed to `handler`, which drives it
// with keys and clicks until it closes (an open dialog after the handler is
// rejected).
void OnNextDialog(DialogHandler handler);
// The next modal dialog is a picker: its list's record `row` (0-based) is
// clicked and Enter chooses it.
void PickRow(int row);
// The next modal dialog is closed with its button of this text (a message
// box's "是(&Y)", a picker's "取消(&C)"); the "&" may be left out.
void PressButton(const QString& text);
// Dialogs that came without a queued handler (their titles), since the
// last call; each was rejected at once.
QStringList UnexpectedDialogs();
// Forgets the queued handlers and installs ExecDialog's test runner again.
void ResetDialogs();
// On: a dialog runs its own exec(), as in the program, and its handler runs
// inside it once it is shown; the handler's last key may close it without
// waiting (XKeys::Send), so exec() returns as soon as that key is handled.
// Nothing gives the keyboard back to the window the dialog came from: the
// window system decides where the keys go, as it does for a person (the
// tests under a window manager).
void RunDialogsModal(bool on);

// ---- a box the code under test opens with its own exec()
// Hands the next modal box (a question, a dialog that runs its own loop) to
// `answer` once the box has the keyboard: shown and the active window, so
// that its letters and Alt+letters reach it as a person's would, however
// long a busy machine takes to get there. Looks from the event loops that
// run meanwhile (the box's exec()); stops looking when this object goes, so
// each case keeps its own.
//
//   Clerk::WhenBoxActive press([](QWidget* box) { QTest::keyClick(box, Qt::Key_Y); });
//   const int got = ShowMsgDlg(...);
class WhenBoxActive
{
public:
    explicit WhenBoxActive(std::function<void(QWidget* box)> answer);
    ~WhenBoxActive();
    WhenBoxActive(const WhenBoxActive&) = delete;
    WhenBoxActive& operator=(const WhenBoxActive&) = delete;
    // The box came and was handed to `answer`.
    bool Answered() const { return *m_answered; }

private:
    std::unique_ptr<QTimer> m_look;
    std::shared_ptr<bool> m_answered;
};

// ---- a bill's road by keyboard
// Tab until `widget` (or a widget inside it, a grid's cell editor) has the
// focus; false after `steps` presses.
bool TabTo(QWidget* widget, int steps = 30);
// Enter until the grid's current cell is in the field; false after `steps`.
bool EnterTo(DbGrid* grid, const QString& field, int steps = 12);
// The next dialog is a picker: `text` typed into the box that has its focus
// (its find box), Enter to the list, Enter chooses the first row found.
void PickByTyping(const QString& text);
// One line by keys, from the goods cell of a line without goods: Enter
// opens the goods picker, which chooses `code` as PickByTyping does; then
// for each cell, Enter until its field, the text typed, Enter. False when
// the cursor was not in the goods cell or a field was never reached.
bool LineByKeys(DbGrid* grid, const QString& code,
                const QList<QPair<QString, QString>>& cells = {});

// The scripted operator interface's next questions get these answers (1
// yes/OK, 0 cancel, 2 no for three-button questions).
void Answer(ScriptedUi& ui, int answer);

} // namespace Clerk
