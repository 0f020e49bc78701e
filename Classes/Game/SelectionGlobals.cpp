// The selection globals and their values at load.
#include "Classes/Game/SelectionGlobals.h"

int32_t gameMode = 0;
std::string songURL;
int32_t builtinIndex = 0;
