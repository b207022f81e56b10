#include "XKeys.h"

#include "Clerk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QSet>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's names for the event types hide Qt's.
#undef KeyPress
#undef KeyRelease

namespace XKeys {

namespace {

// How long a typed key stays down: a quick typist's.
constexpr int kTapMs = 30;
// Longer than any key's way through the server and the event loop.
constexpr int kDeliveryMs = 5000;

// Between one key's release and the next key's press.
constexpr int kGapMs = 20;

Display* g_display = nullptr;
QElapsedTimer g_lastUp;

// The keys that reached the application's windows, by X key code, counted
// as the application hands each to its window, before any event filter of
// the program can take it (a key event passes its window first, once,
// before any widget sees it).
struct Seen
{
    QHash<quint32, int> presses, releases;
    int buttonReleases = 0;
};
Seen* g_seen = nullptr;
int g_holding = 0;        // holds whose release has not reached the application
QSet<KeyCode> g_downKeys; // keys pressed here whose release the server has not had yet

KeySym keysymOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backtab:
        return XK_ISO_Left_Tab;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Insert:
        return XK_Insert;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Space:
        return XK_space;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key > 0x20 && key < 0x7f)
        return KeySym(key);
    return NoSymbol;
}

KeyCode codeOf(KeySym sym)
{
    return g_display && sym != NoSymbol ? XKeysymToKeycode(g_display, sym) : 0;
}

void fake(KeyCode code, bool down)
{
    XTestFakeKeyEvent(g_display, code, down ? True : False, CurrentTime);
    XSync(g_display, False);
}

QList<KeyCode> modifierCodes(Qt::KeyboardModifiers modifiers)
{
    QList<KeyCode> codes;
    if (modifiers & Qt::ControlModifier)
        codes << codeOf(XK_Control_L);
    if (modifiers & Qt::ShiftModifier)
        codes << codeOf(XK_Shift_L);
    if (modifiers & Qt::AltModifier)
        codes << codeOf(XK_Alt_L);
    return codes;
}

// Waits in an event loop that sleeps until an event comes, as the
// program's own does: QTest::qWait sleeps in between, so the window system's
// events pile up meanwhile and Qt reads them as a batch, which hides what
// their order does to a program that handles each as it comes (a held key's
// repeats).
//
// True once `done` held: a loop that runs inside this one (a dialog's
// exec()) may change it again before this one has returned.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QElapsedTimer t;
    t.start();
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!met && done())
            met = true;
        if (met || t.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return met || done();
}

// The key down with its modifiers; after `ms` a timer lets them go, so the
// event loops that run meanwhile (a dialog the key opens) see the release
// when a person's would come. Returns once it reached the application.
void press(KeyCode code, const QList<KeyCode>& modifiers, int ms, bool hold, bool wait = true)
{
    if (!g_display || !code) {
        qWarning("XKeys: no X server or no key code (call XKeys::Ready first)");
        return;
    }
    // A person's next key comes a while after the last one went up: one
    // pressed in the same millisecond would be a held key's repeat. A key
    // still down (its release's timer has not run yet) goes down again only
    // once it is up. Timers that let keys go run while this waits and start
    // the gap again, so it is measured anew until it holds.
    const auto free = [code] {
        return !g_downKeys.contains(code) && (!g_lastUp.isValid() || g_lastUp.elapsed() >= kGapMs);
    };
    QElapsedTimer waiting;
    waiting.start();
    while (!free() && waiting.elapsed() < kDeliveryMs)
        waitFor(free, kGapMs);
    const int before = g_seen->releases.value(code);
    for (KeyCode m : modifiers)
        fake(m, true);
    fake(code, true);
    g_downKeys.insert(code);
    if (hold)
        ++g_holding;
    QTimer::singleShot(ms, [code, modifiers, hold] {
        fake(code, false);
        for (auto m = modifiers.crbegin(); m != modifiers.crend(); ++m)
            fake(*m, false);
        g_downKeys.remove(code);
        g_lastUp.start();
        if (!hold)
            return;
        // Held: counted up once the release reached the application.
        const int released = g_seen->releases.value(code) + 1;
        auto* check = new QTimer;
        check->setInterval(5);
        QObject::connect(check, &QTimer::timeout, check, [check, code, released] {
            if (g_seen->releases.value(code) < released)
                return;
            --g_holding;
            check->deleteLater();
        });
        check->start();
    });
    if (wait && !waitFor([code, before] { return g_seen->releases.value(code) > before; },
                         ms + kDeliveryMs))
        qWarning("XKeys: the release of key code %d never reached the application", int(code));
}

// A window named by a property of the root window (None when it has none).
Window rootWindowProperty(const char* name)
{
    const Atom property = XInternAtom(g_display, name, True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Window w = None;
    if (property != None &&
        XGetWindowProperty(g_display, DefaultRootWindow(g_display), property, 0, 1, False,
                           XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
        items == 1 && data)
        w = *reinterpret_cast<Window*>(data);
    if (data)
        XFree(data);
    return w;
}

// A window manager that follows the desktop conventions names its check
// window on the root window.
bool windowManager()
{
    return rootWindowProperty("_NET_SUPPORTING_WM_CHECK") != None;
}

// The window the window manager takes as the active one.
Window activeWindow()
{
    return rootWindowProperty("_NET_ACTIVE_WINDOW");
}

} // namespace

bool Required()
{
    return qgetenv("VELMORA_X11_REQUIRED") == "1";
}

void ChoosePlatform()
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        return;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    XCloseDisplay(d);
}

bool Ready(QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail(QStringLiteral("needs an X server with a window manager ($DISPLAY): "
                                   "scripts/test runs the x11 tests under Xvfb with openbox"));
    if (!g_display) {
        g_display = XOpenDisplay(nullptr);
        if (!g_display)
            return fail(QStringLiteral("cannot open the X display %1")
                            .arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))));
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(g_display, &event, &error, &major, &minor))
        return fail(QStringLiteral("the X server has no XTest extension"));
    if (!waitFor(windowManager, 5000))
        return fail(QStringLiteral("no window manager runs on the X display (openbox & first)"));
    // A test that ended in the middle of a hold leaves its key down.
    char keys[32] = {};
    XQueryKeymap(g_display, keys);
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            fake(KeyCode(code), false);
    if (!g_seen)
        g_seen = new Seen;
    Clerk::WaitForKeyboardWith([](QWidget* w) { return WaitForKeyboard(w); });
    return true;
}

bool WaitForKeyboard(QWidget* w, int timeoutMs)
{
    QWidget* top = w ? w->window() : nullptr;
    if (!g_display || !top) {
        qWarning("XKeys: no X server or no window (call XKeys::Ready first)");
        return false;
    }
    return waitFor(
        [top] {
            const Window own = Window(top->internalWinId());
            if (!own || !top->isVisible())
                return false;
            Window focus = None;
            int revert = 0;
            XGetInputFocus(g_display, &focus, &revert);
            return focus == own && activeWindow() == own && QApplication::activeWindow() == top;
        },
        timeoutMs);
}

void Note(const QObject* receiver, const QEvent* e)
{
    if (g_seen && receiver->isWindowType() &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        const quint32 code = static_cast<const QKeyEvent*>(e)->nativeScanCode();
        ++(e->type() == QEvent::KeyPress ? g_seen->presses : g_seen->releases)[code];
    }
    if (g_seen && receiver->isWindowType() && e->type() == QEvent::MouseButtonRelease)
        ++g_seen->buttonReleases;
}

void Tap(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    press(codeOf(keysymOf(key)), modifierCodes(modifiers), kTapMs, false);
}

void Send(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    press(codeOf(keysymOf(key)), modifierCodes(modifiers), kTapMs, false, false);
}

void Enter()
{
    Tap(Qt::Key_Return);
}

void Type(const QString& text)
{
    for (const QChar c : text) {
        const KeySym sym =
            c.unicode() >= 0x20 && c.unicode() < 0x7f ? KeySym(c.unicode()) : NoSymbol;
        const KeyCode code = codeOf(sym);
        if (!code) {
            qWarning("XKeys: no key types %s", qPrintable(QString(c)));
            continue;
        }
        // Shift for what the key's plain level does not give.
        const bool shift = XkbKeycodeToKeysym(g_display, code, 0, 0) != sym;
        press(code, shift ? modifierCodes(Qt::ShiftModifier) : QList<KeyCode>(), kTapMs, false);
    }
}

void Hold(Qt::Key key, int ms)
{
    // Each of the key's repeats comes with a release of its own: the hold
    // is over at the release its timer makes.
    press(codeOf(keysymOf(key)), {}, ms, true, false);
    if (!WaitReleased(ms + kDeliveryMs))
        qWarning("XKeys: the release of a held key never reached the application");
}

void StartHold(Qt::Key key, int ms)
{
    press(codeOf(keysymOf(key)), {}, ms, true, false);
}

bool WaitReleased(int timeoutMs)
{
    return waitFor([] { return g_holding == 0 && g_downKeys.isEmpty(); }, timeoutMs);
}

int Presses(Qt::Key key)
{
    return g_seen ? g_seen->presses.value(codeOf(keysymOf(key))) : 0;
}

int Releases(Qt::Key key)
{
    return g_seen ? g_seen->releases.value(codeOf(keysymOf(key))) : 0;
}

void Click(QPoint global)
{
    if (!g_display || !g_seen) {
        qWarning("XKeys: no X server (call XKeys::Ready first)");
        return;
    }
    // Two clicks of a person's on one spot, a window closed by each, are
    // further apart than a double click.
    static QElapsedTimer lastClick;
    const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
    if (lastClick.isValid() && lastClick.elapsed() < apart)
        waitFor([apart] { return lastClick.elapsed() >= apart; }, apart);
    XTestFakeMotionEvent(g_display, -1, global.x(), global.y(), CurrentTime);
    XSync(g_display, False);
    // The pointer rests a moment where it arrived, as a hand's does.
    waitFor([] { return false; }, 50);
    const int before = g_seen->buttonReleases;
    XTestFakeButtonEvent(g_display, Button1, True, CurrentTime);
    XSync(g_display, False);
    waitFor([] { return false; }, kTapMs);
    XTestFakeButtonEvent(g_display, Button1, False, CurrentTime);
    XSync(g_display, False);
    g_lastUp.start();
    lastClick.start();
    if (!waitFor([before] { return g_seen->buttonReleases > before; }, kDeliveryMs))
        qWarning("XKeys: the mouse button's release never reached the application");
}

} // namespace XKeys
