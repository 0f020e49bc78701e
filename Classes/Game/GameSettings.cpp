// The game settings in the settings store.
#include "Classes/Game/GameSettings.h"

#include "engine/storage/UserDefault.h"

bool GameSettings::freePlay() {
    return engine::UserDefault::getInstance()->getBoolForKey(kFreePlayKey, false);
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
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey(kFreePlayKey, on);
    store->flush();
}
