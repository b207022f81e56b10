#pragma once

// Stand-in for the department picker while it is built elsewhere: the
// employee dialog and search choose a department through this one call, so
// that it can be pointed at the real picker without touching them.

#include <QString>

// Lets the operator choose a department; the chosen bmnum, empty when none.
QString PickBmForYg(const QString& callerName);
