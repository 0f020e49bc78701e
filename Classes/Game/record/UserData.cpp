// The player record over engine::UserDefault, and the life refill clock.
#include "Classes/Game/record/UserData.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/record/LocalClock.h"

#include "engine/base/Log.h"
#include "engine/storage/UserDefault.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kSecondsPerLife = 300;
constexpr int kMaxLives = 5;
constexpr int kExpiredHours = 2; // a current hour more than this above the stamp's refills all

engine::UserDefault* store() {
    return engine::UserDefault::getInstance();
}

int readInt(const char* key) {
    return store()->getIntegerForKey(key, 0);
}

void writeInt(const char* key, int value) {
    store()->setIntegerForKey(key, value);
    store()->flush();
}

// The stamp's keys, most significant first.
constexpr std::array<const char*, 6> kStampKeys = {"year", "month",  "day",
                                                   "hour", "minute", "second"};

std::array<int, 6> fieldsOf(const std::tm& local) {
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace

UserData* UserData::getInstance() {
    static UserData* instance = new UserData();
    return instance;
}

std::string UserData::bestScoreKey(const std::string& songPath, int32_t level) {
    switch (level) {
    case kLevelEasy:
        return "#easy:" + songPath;
    case kLevelHard:
        return "#hard:" + songPath;
    default:
        return songPath;
    }
}

int UserData::getBestScore(const std::string& songPath, int32_t level) const {
    return store()->getIntegerForKey(bestScoreKey(songPath, level), 0);
}

bool UserData::saveBestScore(const std::string& songPath, int32_t level, int score) {
    const std::string key = bestScoreKey(songPath, level);
    if (score <= store()->getIntegerForKey(key, 0)) {
        return false;
    }
    store()->setIntegerForKey(key, score);
    store()->flush();
    return true;
}

bool UserData::isHaveSaveFile() {
    engine::UserDefault* s = store();
    if (s->getBoolForKey("isHaveSaveFileXml", false)) {
        return true;
    }
    s->setBoolForKey("isHaveSaveFileXml", true);
    s->setIntegerForKey("lifeCount", 5);
    s->setIntegerForKey("level", 1);
    s->setIntegerForKey("goldCount", 100);
    s->setIntegerForKey("totalScore", 0);
    for (const char* key : kStampKeys) {
        s->setIntegerForKey(key, 0);
    }
    s->setBoolForKey("isPause", false);
    for (const char* key :
         {"PixNum", "MissKeyNum", "PerfectNum", "NiceNum", "GreatNum", "exp", "score"}) {
        s->setIntegerForKey(key, 0);
    }
    s->flush();
    return false;
}

int UserData::getLifeCount() const {
    return readInt("lifeCount");
}
void UserData::setLifeCount(int value) {
    writeInt("lifeCount", value);
}
int UserData::getGold() const {
    return readInt("goldCount");
}
void UserData::setGoldCount(int value) {
    writeInt("goldCount", value);
}
int UserData::getLevel() const {
    return readInt("level");
}
void UserData::setLevel(int value) {
    writeInt("level", value);
}
int UserData::getEXP() const {
    return readInt("exp");
}
void UserData::setEXP(int value) {
    writeInt("exp", value);
}
int UserData::getTotalScore() const {
    return readInt("totalScore");
}
void UserData::setTotalScore(int value) {
    writeInt("totalScore", value);
}
int UserData::getScore() const {
    return readInt("score");
}
void UserData::setScore(int value) {
    writeInt("score", value < 0 ? 0 : value);
}
int UserData::getPixNum() const {
    return readInt("PixNum");
}
void UserData::setPixNum(int value) {
    writeInt("PixNum", value);
}
int UserData::getMissKeyNum() const {
    return readInt("MissKeyNum");
}
void UserData::setMissKeyNum(int value) {
    writeInt("MissKeyNum", value);
}
int UserData::getPerfectNum() const {
    return readInt("PerfectNum");
}
void UserData::setPerfectNum(int value) {
    writeInt("PerfectNum", value);
}
int UserData::getGreatNum() const {
    return readInt("GreatNum");
}
void UserData::setGreatNum(int value) {
    writeInt("GreatNum", value);
}
int UserData::getNiceNum() const {
    return readInt("NiceNum");
}
void UserData::setNiceNum(int value) {
    writeInt("NiceNum", value);
}
int UserData::getStormNum() const {
    return readInt("StormNum");
}
void UserData::setStormNum(int value) {
    writeInt("StormNum", value);
}

bool UserData::getPause() const {
    return store()->getIntegerForKey("isPause", 0) != 0;
}
void UserData::setPause(bool value) {
    store()->setBoolForKey("isPause", value);
    store()->flush();
}

void UserData::writeStamp(const std::tm& local) {
    const std::array<int, 6> now = fieldsOf(local);
    for (size_t i = 0; i < kStampKeys.size(); ++i) {
        store()->setIntegerForKey(kStampKeys[i], now[i]);
    }
}

void UserData::saveGameTime() {
    writeStamp(LocalClock::localNow());
}

int UserData::getGameTimes() {
    const std::tm local = LocalClock::localNow();
    const std::array<int, 6> now = fieldsOf(local);
    std::array<int, 6> stamp{};
    for (size_t i = 0; i < kStampKeys.size(); ++i) {
        stamp[i] = readInt(kStampKeys[i]);
    }

    // Field by field, in this order; only a later value counts. Differences are taken in 64 bits
    // so that no stored value can overflow them.
    auto later = [&](size_t i) { return int64_t{now[i]} - stamp[i]; };
    const bool future = stamp > now; // compared as a whole date and time
    if (!future && (later(0) > 0 || later(1) > 0 || later(2) > 0 || later(3) > kExpiredHours)) {
        return -1;
    }
    const int64_t elapsed = later(3) * 3600 + later(4) * 60 + later(5);

    // A stamp later than now (clock moved back, time-zone change), or one with fields out of
    // range, would give a negative count that takes lives away and keeps them from returning:
    // restart it now and count from here.
    if (future || elapsed < 0) {
        engine::logWarning("life clock: stamp %04d-%02d-%02d %02d:%02d:%02d is later than now; "
                           "restarting it",
                           stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]);
        writeStamp(local);
        return 0;
    }
    return static_cast<int>(std::min<int64_t>(elapsed, INT32_MAX));
}

std::string UserData::getLifeTime() {
    const int t = getGameTimes();
    if (t == -1) {
        setLifeCount(kMaxLives);
        return "MAX";
    }
    const int gained = t / kSecondsPerLife;
    const int rest = t % kSecondsPerLife;
    const int lives = getLifeCount();
    if (int64_t{lives} + gained >= kMaxLives) { // 64 bits: a damaged store may hold any count
        setLifeCount(kMaxLives);
        return "MAX";
    }
    if (gained > 0) {
        saveGameTime();
    }
    setLifeCount(lives + gained); // flushes the restarted stamp too
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", 4 - rest / 60, 59 - rest % 60);
    return text;
}
