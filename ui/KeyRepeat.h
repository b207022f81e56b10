#pragma once

// A held Enter acts once where a dialog is involved. The key repeats while
// it is held, and a repeat would choose a picker's row the moment the
// picker opens, or, once the Enter has closed a dialog, go on in the window
// behind it (add a line, open the picker again). So a repeat of Enter
// reaches no dialog, and no window but the one the key went down in;
// within a window (a bill's grid) it goes on as a keyboard's does.
//
// Qt flags a repeat only as far as the window system tells it: X11 sends a
// held key as pairs of a release and a press of the same moment, and Qt
// flags a pair only when it has the press in hand as it reads the release,
// which it often has not yet. The release's time tells them apart: a
// person's next press comes well after the release, a repeat's at the same
// moment.
namespace KeyRepeat {

// Starts guarding the application's windows (once; later calls change
// nothing). Every dialog calls it when it is built, before any key that
// concerns it can repeat.
void Watch();
// Stops guarding, as before the first Watch(), and forgets the keys seen.
// The tests start each case so: every dialog that a held Enter concerns
// must start the guard itself, not count on one an earlier case built.
void Stop();

} // namespace KeyRepeat
