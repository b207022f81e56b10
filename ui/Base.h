#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

// Whether an edit dialog adds a new record or edits the caller's current one.
enum class EditKind { None, Add, Edit };

// The fields through which every window talks to its caller.
struct TBasefrm
{
    QString CallFrom;
    EditKind EditMode = EditKind::None;
    QString ParaText;
    QString SqlText;
    QString ResultText;
    int IsOk = 0;
    int IsColChanged = 0;
    QString ModKey;
    QString ModName;
};

// Base of every modal dialog: created by its show function, shown modally
// and destroyed afterwards.
class TBaseModfrm : public QDialog, public TBasefrm
{
    Q_OBJECT
public:
    explicit TBaseModfrm(QWidget* parent = nullptr);
};

// Base of every child window of the main window: destroyed when closed.
class TBaseMdifrm : public QWidget, public TBasefrm
{
    Q_OBJECT
public:
    explicit TBaseMdifrm(QWidget* parent = nullptr);
};

// The main window's MDI area that child windows open in (set by the main
// window; tests may leave it empty, then child windows are top-level).
void SetMdiArea(QMdiArea* area);
QMdiArea* MdiArea();
// Adds a child window to the MDI area (or shows it top-level).
QMdiSubWindow* AddMdiChild(QWidget* child);

void BringMdiToFront(QWidget* w);

// Closes a child window with its frame in the MDI area (as the frame's ×
// and Ctrl+F4 do: the window that was in front before it comes back); a
// top-level child closes itself.
void CloseMdiChild(QWidget* w);

// A child window that the system sizes to the screen takes the MDI area it
// opens in: its frame fills the area. Without an area it takes the
// process's ChildWidth x ChildHeight.
void FitChildToArea(QWidget* child);

// Opens a child window once: brings the existing one to the front, or
// creates it. `instance` is the unit's one global instance; it is cleared
// when the window is destroyed.
template <class T, class... Args> T* ShowMdiForm(QPointer<T>& instance, Args&&... args)
{
    if (instance) {
        BringMdiToFront(instance);
        return instance;
    }
    instance = new T(std::forward<Args>(args)...);
    AddMdiChild(instance);
    return instance;
}
