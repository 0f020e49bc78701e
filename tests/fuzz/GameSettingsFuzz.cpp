// The game's settings and the player record over any settings store: whatever values a damaged
// or hand-edited store holds, the settings read back in range and bindable, save and read back
// as themselves, and the record's refill clock gives a time or "MAX" with the lives at most five.
#include "Classes/Game/record/LocalClock.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/settings/GameSettings.h"
#include "engine/storage/UserDefault.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "game settings: %s %s\n", what, detail.c_str());
    std::abort();
}

void checkInForce(const GameSettings& s) {
    if (s.musicVolume < 0 || s.musicVolume > 100 || s.effectsVolume < 0 || s.effectsVolume > 100) {
        fail("a volume out of 0..100");
    }
    if (!GameSettings::isOffsetValid(s.audioOffsetMs)) {
        fail("an audio offset out of range");
    }
    std::set<std::string> keys;
    for (const std::string& name : s.laneKeys) {
        const auto key = GameSettings::laneKeyFromName(name);
        if (key == engine::EventKeyboard::KeyCode::KEY_NONE || GameSettings::isReservedKey(key) ||
            GameSettings::laneKeyName(key) != name) {
            fail("a lane key that cannot play:", name);
        }
        keys.insert(name);
    }
    if (keys.size() != 4) {
        fail("a key bound to two lanes");
    }
}

bool same(const GameSettings& a, const GameSettings& b) {
    return a.musicVolume == b.musicVolume && a.effectsVolume == b.effectsVolume &&
           a.audioOffsetMs == b.audioOffsetMs && a.fullscreen == b.fullscreen &&
           a.hitErrorBar == b.hitErrorBar && a.laneKeys == b.laneKeys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    // 2026-12-24 10:00:00 UTC: the refill clock counts from its stored stamp to here.
    LocalClock::setSource([] { return std::time_t(1798106400); });
    const std::string file = fuzz::path(engine::UserDefault::kDefaultFileName);
    fuzz::writeFile(file, data, size);
    engine::UserDefault::destroyInstance();
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setStorePath(file);

    const GameSettings loaded = GameSettings::load();
    checkInForce(loaded);
    loaded.apply();
    (void)GameSettings::freePlay();
    GameSettings::setNoFail(GameSettings::noFail());
    loaded.save();
    if (!same(GameSettings::load(), loaded)) {
        fail("saved settings read back as others");
    }
    engine::UserDefault::destroyInstance();
    engine::UserDefault::getInstance()->setStorePath(file);
    if (!same(GameSettings::load(), loaded)) {
        fail("saved settings read back as others after a reload");
    }

    UserData* record = UserData::getInstance();
    const int lives = record->getLifeCount();
    const std::string refill = record->getLifeTime();
    const int after = record->getLifeCount();
    if (refill == "MAX") {
        if (after != 5) {
            fail("lives full but not five:", std::to_string(after));
        }
    } else {
        if (refill.size() != 5 || refill[2] != ':' || refill < "00:00" || refill > "04:59") {
            fail("a refill time that is no time:", refill);
        }
        if (after < lives || after >= 5) {
            fail("the refill clock took lives or filled past five:", std::to_string(after));
        }
    }
    (void)record->getPause();
    (void)record->isHaveSaveFile();
    engine::UserDefault::destroyInstance();
    LocalClock::setSource({});
    fuzz::clearFolder();
    return 0;
}
