#pragma once

// The trade family's shared pieces: text of the source's own strings.
#include "ReportEngine.h"

namespace Trade {

// A text of this family's definitions, written in UTF-8.
QString S(const char* s);

} // namespace Trade
