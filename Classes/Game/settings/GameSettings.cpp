// The player's desktop settings.
#include "Classes/Game/settings/GameSettings.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/storage/UserDefault.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

using engine::UserDefault;
using Key = engine::EventKeyboard::KeyCode;

namespace {

// Loads, checks, stores and applies the player's settings, and translates lane keys between key
// codes and stored names. load() builds a GameSettings from the store and puts defaults in place
// of values it cannot use; save() writes the fields back and flushes; apply() sends the volumes to
// the audio engine and the whole struct to the one platform hook, kept in a function-local static.
// Rate, free play and no-fail are not fields: their own functions go to the store directly, so
// load(), save() and apply() leave them alone.
std::function<void(const GameSettings&)>& platformHook() {
    static std::function<void(const GameSettings&)> hook;
    return hook;
}

// A percentage outside 0..100 is replaced, not clamped: a stored -20 gives the fallback 100, not
// 0.
int volumeOr(UserDefault* store, const char* key, int fallback) {
    const int v = store->getIntegerForKey(key, fallback);
    return v >= 0 && v <= 100 ? v : fallback;
}

// Bindable keys other than letters, digits and F keys, by the names the desktop's keyboard
// layer gives them.
struct NamedKey {
    Key key;
    const char* name;
};
// These names are what the store holds, so renaming an entry makes a binding saved under the old
// name unreadable, and load() then puts that lane on its default.
constexpr NamedKey kNamedKeys[] = {
    {Key::KEY_TAB, "Tab"},
    {Key::KEY_LEFT_SHIFT, "Left Shift"},
    {Key::KEY_RIGHT_SHIFT, "Right Shift"},
    {Key::KEY_LEFT_CTRL, "Left Ctrl"},
    {Key::KEY_RIGHT_CTRL, "Right Ctrl"},
    {Key::KEY_LEFT_ALT, "Left Alt"},
    {Key::KEY_RIGHT_ALT, "Right Alt"},
    {Key::KEY_HOME, "Home"},
    {Key::KEY_END, "End"},
    {Key::KEY_PG_UP, "PageUp"},
    {Key::KEY_PG_DOWN, "PageDown"},
    {Key::KEY_INSERT, "Insert"},
    {Key::KEY_DELETE, "Delete"},
};

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, which a byte above 127
        // in a stored name can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool GameSettings::isReservedKey(Key key) {
    switch (key) {
    case Key::KEY_ESCAPE: // also the back key
    case Key::KEY_BACKSPACE:
    case Key::KEY_SPACE:
    case Key::KEY_ENTER:
    case Key::KEY_KP_ENTER:
    case Key::KEY_UP_ARROW:
    case Key::KEY_DOWN_ARROW:
    case Key::KEY_LEFT_ARROW:
    case Key::KEY_RIGHT_ARROW:
    case Key::KEY_F11:
    case Key::KEY_F3: // the scroll speed during a play
    case Key::KEY_F4:
    case Key::KEY_MENU:
        return true;
    default:
        return false;
    }
}

std::string GameSettings::laneKeyName(Key key) {
    const int k = static_cast<int>(key);
    // Asked first because F3, F4 and F11 would otherwise be named by the F key range below.
    if (isReservedKey(key)) {
        return "";
    }
    // The arithmetic needs the codes for A to Z to be consecutive, as the next two ranges do for
    // digits and F keys: KEY_A + 3 gives "D".
    if (k >= int(Key::KEY_A) && k <= int(Key::KEY_Z)) {
        return std::string(1, char('A' + (k - int(Key::KEY_A))));
    }
    if (k >= int(Key::KEY_0) && k <= int(Key::KEY_9)) {
        return std::string(1, char('0' + (k - int(Key::KEY_0))));
    }
    if (k >= int(Key::KEY_F1) && k <= int(Key::KEY_F12)) {
        // Appended rather than "F" + std::to_string(...): GCC 12 at -O3 warns falsely on the
        // latter (-Wrestrict).
        std::string name = "F";
        name += std::to_string(1 + k - int(Key::KEY_F1));
        return name;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) {
            return named.name;
        }
    }
    return "";
}

Key GameSettings::laneKeyFromName(const std::string& name) {
    std::string text = name;
    // A character code: a letter (either case) or a digit.
    if (!text.empty() && text.size() <= 3 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        // At most three digits reach atoi, so it cannot overflow. "68" and "100" both become "D"
        // and "53" becomes "5", while a plain "5" is no character code in range and stays as the
        // digit it is.
        const int code = std::atoi(text.c_str());
        if (code >= 'a' && code <= 'z') {
            text = std::string(1, char(code - 'a' + 'A'));
        } else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
            text = std::string(1, char(code));
        }
    }
    if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]))) {
        return Key(int(Key::KEY_A) + (std::toupper(static_cast<unsigned char>(text[0])) - 'A'));
    }
    if (text.size() == 1 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        return Key(int(Key::KEY_0) + (text[0] - '0'));
    }
    for (int f = 1; f <= 12; ++f) {
        std::string fName = "F";
        fName += std::to_string(f);
        if (sameText(text, fName)) {
            const Key key = Key(int(Key::KEY_F1) + f - 1);
            // laneKeyFromName refuses the reserved F keys itself, so "F11" gives KEY_NONE just
            // like an unknown name.
            return isReservedKey(key) ? Key::KEY_NONE : key;
        }
    }
    for (const NamedKey& named : kNamedKeys) {
        if (sameText(text, named.name)) {
            return named.key;
        }
    }
    return Key::KEY_NONE;
}

bool GameSettings::isOffsetValid(double ms) {
    // Both ends are allowed. NaN and infinity are refused here, so load() turns them into an
    // offset of 0.
    return std::isfinite(ms) && ms >= -kOffsetLimitMs && ms <= kOffsetLimitMs;
}

GameSettings GameSettings::load() {
    UserDefault* store = UserDefault::getInstance();
    GameSettings s;
    s.musicVolume = volumeOr(store, kMusicVolumeKey, s.musicVolume);
    s.effectsVolume = volumeOr(store, kEffectsVolumeKey, s.effectsVolume);
    const double offset = store->getDoubleForKey(kAudioOffsetKey, 0.0);
    s.audioOffsetMs = isOffsetValid(offset) ? offset : 0.0;
    s.fullscreen = store->getBoolForKey(kFullscreenKey, false);
    s.hitErrorBar = store->getBoolForKey(kHitErrorBarKey, s.hitErrorBar);
    s.hitOffsets = store->getBoolForKey(kHitOffsetsKey, s.hitOffsets);
    const double scroll = store->getDoubleForKey(kScrollSecondsKey, kScrollDefault);
    // The 1e-9 slack accepts a limit that came back from the store with a tiny rounding error, and
    // clampScroll then puts it exactly on the limit. Anything further out gives the default: 3.0
    // loads as 1.1, not 2.0.
    s.scrollSeconds =
        std::isfinite(scroll) && scroll >= kScrollMin - 1e-9 && scroll <= kScrollMax + 1e-9
            ? clampScroll(scroll)
            : kScrollDefault;
    s.sameLanes = store->getBoolForKey(kSameLanesKey, false);
    // Each stored key must be bindable and differ from the lanes before it; one that is not
    // falls back to its default, and when that default is taken too all four do.
    bool clash = false;
    for (int lane = 0; lane < 4; ++lane) {
        const std::string stored = store->getStringForKey(kLaneKeyKeys[lane], "");
        // Nothing stored for this lane keeps the default the struct was built with.
        if (stored.empty()) {
            continue;
        }
        // Going to a key and back gives one spelling per key: "d", "D" and "68" all become "D".
        // The clash test below compares text and would miss a repeat without this.
        const std::string name = laneKeyName(laneKeyFromName(stored));
        if (name.empty()) {
            engine::logWarning("fallbeat: %s \"%s\" is not a key a lane can use; lane %d plays "
                               "on %s",
                               kLaneKeyKeys[lane], stored.c_str(), lane + 1,
                               kDefaultLaneKeys[lane]);
            continue;
        }
        s.laneKeys[lane] = name;
    }
    // Runs once all four lanes are settled, since a stored key can also collide with another
    // lane's default: "F" stored for lane 1 with nothing for lane 2 is a clash. Any repeat resets
    // all four lanes, not just the later one.
    for (int lane = 0; lane < 4 && !clash; ++lane) {
        for (int other = 0; other < lane; ++other) {
            clash = clash || s.laneKeys[other] == s.laneKeys[lane];
        }
    }
    if (clash) {
        engine::logWarning("fallbeat: the stored lane keys bind one key twice; the lanes play on "
                           "D F J K");
        for (int lane = 0; lane < 4; ++lane) {
            s.laneKeys[lane] = kDefaultLaneKeys[lane];
        }
    }
    return s;
}

void GameSettings::save() const {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(kMusicVolumeKey, musicVolume);
    store->setIntegerForKey(kEffectsVolumeKey, effectsVolume);
    store->setDoubleForKey(kAudioOffsetKey, audioOffsetMs);
    store->setBoolForKey(kFullscreenKey, fullscreen);
    store->setBoolForKey(kHitErrorBarKey, hitErrorBar);
    store->setBoolForKey(kHitOffsetsKey, hitOffsets);
    store->setDoubleForKey(kScrollSecondsKey, scrollSeconds);
    store->setBoolForKey(kSameLanesKey, sameLanes);
    for (int lane = 0; lane < 4; ++lane) {
        store->setStringForKey(kLaneKeyKeys[lane], laneKeys[lane]);
    }
    store->flush();
}

void GameSettings::apply() const {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    // The store keeps percent and the engine is given a fraction, so 70 becomes 0.7.
    audio->setBackgroundMusicVolume(static_cast<float>(musicVolume) / 100.0f);
    audio->setEffectsVolume(static_cast<float>(effectsVolume) / 100.0f);
    // An empty std::function tests false, so the volumes still take effect when no hook is set.
    if (const auto& hook = platformHook()) {
        hook(*this);
    }
}

void GameSettings::setPlatformHook(std::function<void(const GameSettings&)> hook) {
    // Only one hook is held: a new one replaces the last, and an empty one removes it.
    platformHook() = std::move(hook);
}

double GameSettings::clampScroll(double seconds) {
    // Tested before the clamp because std::clamp hands NaN straight back.
    if (!std::isfinite(seconds)) {
        return kScrollDefault;
    }
    // Rounding to tenths stops repeated steps from drifting: 1.1 + 0.1 is slightly more than 1.2
    // in binary and comes back as 1.2. Both limits lie on the grid, so rounding after the clamp
    // cannot leave the range.
    return std::round(std::clamp(seconds, kScrollMin, kScrollMax) * 10.0) / 10.0;
}

double GameSettings::clampRate(double rate) {
    if (!std::isfinite(rate)) {
        return 1.0;
    }
    // For example 1.26 becomes 1.3 and 5.0 becomes 2.0.
    return std::round(std::clamp(rate, kRateMin, kRateMax) * 10.0) / 10.0;
}

double GameSettings::rate() {
    const double stored = UserDefault::getInstance()->getDoubleForKey(kRateKey, 1.0);
    // Reading is stricter than writing: setRate(3.0) stores 2.0, but a 3.0 already in the store
    // reads as 1.0.
    return std::isfinite(stored) && stored >= kRateMin - 1e-9 && stored <= kRateMax + 1e-9
               ? clampRate(stored)
               : 1.0;
}

void GameSettings::setRate(double rate) {
    UserDefault* store = UserDefault::getInstance();
    store->setDoubleForKey(kRateKey, clampRate(rate));
    store->flush();
}

bool GameSettings::freePlay() {
    return UserDefault::getInstance()->getBoolForKey(kFreePlayKey, false);
}

bool GameSettings::noFail() {
    return engine::UserDefault::getInstance()->getBoolForKey(kNoFailKey, false);
}

void GameSettings::setNoFail(bool on) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Flushed here because save() does not write this key.
    store->setBoolForKey(kNoFailKey, on);
    store->flush();
}

void GameSettings::setFreePlay(bool on) {
    UserDefault* store = UserDefault::getInstance();
    store->setBoolForKey(kFreePlayKey, on);
    store->flush();
}
