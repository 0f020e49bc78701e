// The game settings in the settings store.
#include "Classes/Game/GameSettings.h"

#include "engine/storage/UserDefault.h"

bool GameSettings::freePlay() {
    return engine::UserDefault::getInstance()->getBoolForKey(kFreePlayKey, false);
}

void GameSettings::setFreePlay(bool on) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey(kFreePlayKey, on);
    store->flush();
}
