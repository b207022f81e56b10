#pragma once

#include "ReadGuard.h"

namespace Reports {

// A report that reads its figures with several statements reads them inside
// one of these, so that all come from one state of the books.
using ReadSnapshot = ::ReadGuard;

} // namespace Reports
