// The counting-up number displays of the play field's score and the results scenes.
#pragma once

#include <string>

// One step of a display that shows `shown` and counts towards `target`: a tenth of the gap
// (truncated towards zero) while the gap is above 10, then steps of one while it is above 2,
// then `target`. Written "%d".
std::string countUpStep(int shown, int target);
