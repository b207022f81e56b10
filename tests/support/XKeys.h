#pragma once

// Keys through the X server, as a person's keyboard sends them (XTest, as
// xdotool does): the server stamps them with its own time, repeats a key
// held down as its keyboard does, and Qt reads them back as it reads a real
// keyboard. A synthetic Qt event hides what only the window system does
// (a held key's repeats, a window manager's activation); these tests press
// keys here instead.
//
//   XKEYS_TEST_MAIN(TestClass)           in place of QTEST_MAIN
//   initTestCase(): XKEYS_READY();        skips (fails) without an X server
//   XKeys::Type("GS00002"); XKeys::Enter();
//   XKeys::Hold(Qt::Key_Return, 1300);   held down 1.3 s, then let go
//   XKeys::Click(w->mapToGlobal(w->rect().center()));
//
// The tests that use it carry the CTest label "x11" and run on the xcb
// platform; without an X server (ctest offscreen on a developer's machine)
// they skip, unless VELMORA_X11_REQUIRED=1 (scripts/test) makes that a
// failure.

#include <QPoint>
#include <QString>
#include <Qt>

class QEvent;
class QObject;
class QWidget;

namespace XKeys {

// Before the application object: on the xcb platform without an X server
// to reach, the offscreen one (where Ready() says why the tests skip).
void ChoosePlatform();

// True when keys can go through the X server of the application, with a
// window manager running (waited for a few seconds after its start);
// otherwise `why` says what is missing. Lets go of any key an earlier test
// left down.
bool Ready(QString* why);
// VELMORA_X11_REQUIRED=1: a test that cannot press keys through an X
// server fails instead of skipping.
bool Required();

// Until the keys pressed next go to the window of `w`: the X server's
// keyboard focus and the window manager's active window are that window,
// and Qt has taken it as the active one. A window manager activates a
// window in steps of its own after the window is shown or another one
// closes, later on a busy machine; false after `timeoutMs`. Ready() makes
// Clerk wait so for the windows and dialogs it shows.
bool WaitForKeyboard(QWidget* w, int timeoutMs = 5000);

// A key pressed and let go after a short while, as a person types it; the
// release comes from a timer, so a dialog that the press opens runs its
// course meanwhile. Returns once the release has reached the application.
void Tap(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The same key press, but returns at once: the key that closes a modal
// dialog whose exec() returns as soon as the key is handled, with nothing
// of the test's waiting in between (Clerk::RunDialogsModal).
void Send(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Enter();
// Letters, digits and ASCII punctuation, one key at a time.
void Type(const QString& text);

// A key held down `ms` milliseconds: the X server repeats it as a keyboard
// does. Returns once the release has reached the application; a dialog the
// key opens meanwhile waits for it with WaitReleased().
void Hold(Qt::Key key, int ms);
// The same hold, but returns at once: a key held down from inside a modal
// dialog's handler, so that exec() returns as soon as the key closes the
// dialog and the repeats reach what the program does next. WaitReleased()
// waits for the release.
void StartHold(Qt::Key key, int ms);
// Inside a dialog opened during Hold or Tap, or after StartHold or Send:
// until every key pressed here is up, a held key's release reached the
// application, a typed key's let go at the server (false after
// `timeoutMs`). A typed key that closes a window may leave its release to
// no window at all.
bool WaitReleased(int timeoutMs = 5000);

// Presses of `key` that reached the application's windows so far, repeats
// included; a press that a shortcut took reaches no window. Releases of
// `key` the same way; its release reaches no window once the window it was
// pressed in has gone.
int Presses(Qt::Key key);
int Releases(Qt::Key key);

// Counts the keys that reach the application's windows; the application
// of XKEYS_TEST_MAIN calls it with every event it hands out.
void Note(const QObject* receiver, const QEvent* e);

// A click of the left mouse button at a point of the screen (a widget's
// mapToGlobal): the pointer moves there, the button goes down and up, as a
// person's mouse does. Returns once the release has reached the
// application.
void Click(QPoint global);

} // namespace XKeys

#define XKEYS_READY()                                                                              \
    do {                                                                                           \
        QString xkeysWhy;                                                                          \
        if (!XKeys::Ready(&xkeysWhy)) {                                                            \
            if (XKeys::Required())                                                                 \
                QFAIL(qPrintable(xkeysWhy));                                                       \
            QSKIP(qPrintable(xkeysWhy));                                                           \
        }                                                                                          \
    } while (false)

#define XKEYS_TEST_MAIN(TestObject)                                                                \
    class XKeysApplication : public QApplication                                                   \
    {                                                                                              \
    public:                                                                                        \
        using QApplication::QApplication;                                                          \
        bool notify(QObject* receiver, QEvent* e) override                                         \
        {                                                                                          \
            XKeys::Note(receiver, e);                                                              \
            return QApplication::notify(receiver, e);                                              \
        }                                                                                          \
    };                                                                                             \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        XKeys::ChoosePlatform();                                                                   \
        XKeysApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
