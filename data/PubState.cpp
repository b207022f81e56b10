/*
 * Defines the single process-wide ProcessState and its methods.
 */
#include "PubState.h"

#include "SysPub.h"

#include <cmath>

ProcessState PubState;

void ProcessState::ComputeChildSize()
{
    const double ratio = ScreenHeight > 0 ? RoundDian(double(ScreenWidth) / ScreenHeight, 4) : 0;
    const double fourThirds = RoundDian(4.0 / 3.0, 4);
    // Both ratios are rounded to 4 places first, so 1024×768 (1.3333) counts as 4:3 and gets 88%
    // width, while 1920×1080 gets 85%.
    const double w = ratio == fourThirds ? ScreenWidth * 0.88 : ScreenWidth * 0.85;
    ChildWidth = int(std::nearbyint(w));
    ChildHeight = int(std::nearbyint(ScreenHeight * 0.75));
}

void ProcessState::Reset()
{
    *this = ProcessState();
}
