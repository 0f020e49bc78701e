// The player record: lives, gold, level, experience, scores and counts of the last play, the
// pause flag and the life-refill clock, over the engine's settings store.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Process-wide singleton made on first use and never destroyed. Holds no copy of the record:
// every getter reads the settings store afresh and every setter writes through and flushes
// (saveGameTime alone does not flush). Engine thread only.
class UserData {
public:
    static UserData* getInstance();

    // Creates the record on the first run: writes every first-run value, flushes once and
    // returns false. Returns true, changing nothing, once the record exists.
    bool isHaveSaveFile();

    int getLifeCount() const;
    void setLifeCount(int value);
    int getGold() const;
    void setGoldCount(int value);
    int getLevel() const;
    void setLevel(int value);
    int getEXP() const;
    void setEXP(int value);
    int getTotalScore() const;
    void setTotalScore(int value);
    int getScore() const;
    void setScore(int value); // a negative score is stored as 0
    int getPixNum() const;
    void setPixNum(int value);
    int getMissKeyNum() const;
    void setMissKeyNum(int value);
    int getPerfectNum() const;
    void setPerfectNum(int value);
    int getGreatNum() const;
    void setGreatNum(int value);
    int getNiceNum() const;
    void setNiceNum(int value);
    int getStormNum() const;
    void setStormNum(int value);

    // The best score of a song at a difficulty (kLevelEasy, kLevelNormal, kLevelHard), an integer
    // in the settings store: Normal's under the song's path itself, as it always was; Easy's and
    // Hard's under "#easy:" and "#hard:" followed by the path. A song path is a package path
    // ("res/music/..."), an absolute path or a URI, and every record key begins with a letter, so
    // a key that begins with '#' can be neither. Any other level reads as Normal.
    static std::string bestScoreKey(const std::string& songPath, int32_t level);
    // 0 when the song has none at that difficulty.
    int getBestScore(const std::string& songPath, int32_t level) const;
    // Stores `score` and flushes when it beats the stored best; true when it did.
    bool saveBestScore(const std::string& songPath, int32_t level, int score);

    // The pause flag is written as a boolean and read as an integer (non-zero is true).
    bool getPause() const;
    void setPause(bool value);

    // Life refill clock: one life every 300 s up to 5, worked out from a local-time stamp.
    // Credits the lives earned since the stamp and returns "MAX" when lives are full, otherwise
    // the time to the next life as "%02d:%02d" (04:59 down to 00:00).
    std::string getLifeTime();
    // Seconds since the stamp, or -1 when the current date is later than the stamp's or the
    // current hour is more than 2 above the stamp's. A stamp later than now (clock moved back,
    // time-zone change) is restarted at now, giving 0.
    int getGameTimes();
    // Stamps the current local time, without flushing.
    void saveGameTime();

private:
    UserData() = default;
    void writeStamp(const std::tm& local);
};
