// The player's desktop settings.
#include "Classes/Game/GameSettings.h"

#include "engine/audio/AudioEngine.h"
#include "engine/storage/UserDefault.h"

#include <cmath>
#include <utility>

using engine::UserDefault;

namespace {

std::function<void(const GameSettings&)>& platformHook() {
    static std::function<void(const GameSettings&)> hook;
    return hook;
}

int volumeOr(UserDefault* store, const char* key, int fallback) {
    const int v = store->getIntegerForKey(key, fallback);
    return v >= 0 && v <= 100 ? v : fallback;
}

} // namespace

bool GameSettings::isOffsetValid(double ms) {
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
    s.hitErrorBar = store->getBoolForKey(kHitErrorBarKey, false);
    return s;
}

void GameSettings::save() const {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(kMusicVolumeKey, musicVolume);
    store->setIntegerForKey(kEffectsVolumeKey, effectsVolume);
    store->setDoubleForKey(kAudioOffsetKey, audioOffsetMs);
    store->setBoolForKey(kFullscreenKey, fullscreen);
    store->setBoolForKey(kHitErrorBarKey, hitErrorBar);
    store->flush();
}

void GameSettings::apply() const {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->setBackgroundMusicVolume(static_cast<float>(musicVolume) / 100.0f);
    audio->setEffectsVolume(static_cast<float>(effectsVolume) / 100.0f);
    if (const auto& hook = platformHook()) {
        hook(*this);
    }
}

void GameSettings::setPlatformHook(std::function<void(const GameSettings&)> hook) {
    platformHook() = std::move(hook);
}

bool GameSettings::freePlay() {
    return UserDefault::getInstance()->getBoolForKey(kFreePlayKey, false);
}

bool GameSettings::noFail() {
    return engine::UserDefault::getInstance()->getBoolForKey(kNoFailKey, false);
}

void GameSettings::setNoFail(bool on) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey(kNoFailKey, on);
    store->flush();
}

void GameSettings::setFreePlay(bool on) {
    UserDefault* store = UserDefault::getInstance();
    store->setBoolForKey(kFreePlayKey, on);
    store->flush();
}
