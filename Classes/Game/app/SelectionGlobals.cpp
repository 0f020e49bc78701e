// The selection globals and their values at load.
#include "Classes/Game/app/SelectionGlobals.h"

int32_t gameMode = 0;
std::string songURL;
int32_t builtinIndex = 0;
int32_t songLevel = kLevelNormal;

const char* songLevelName(int32_t level) {
    switch (level) {
    case kLevelEasy:
        return "easy";
    case kLevelHard:
        return "hard";
    default:
        return "normal";
    }
}
