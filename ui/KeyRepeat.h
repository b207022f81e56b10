#pragma once

class QKeyEvent;

// Tells a key held down from one pressed again. A held key repeats, and Qt
// flags a repeat only as far as the window system tells it: X11 sends a held
// key as pairs of a release and a press of the same moment, and Qt flags a
// pair only when it has the press in hand as it reads the release, which it
// often has not yet. The release's time tells them apart: a person's next
// press comes well after the release, a repeat's at the same moment.
namespace KeyRepeat {

// Starts noting the application's key releases (once; later calls change
// nothing). A window that asks IsRepeat() calls it when it is built, before
// any key it asks about can repeat.
void Watch();

// True when the press repeats a key held down: flagged as a repeat, or
// pressed at the very moment its key was last let go.
bool IsRepeat(const QKeyEvent* press);

} // namespace KeyRepeat
