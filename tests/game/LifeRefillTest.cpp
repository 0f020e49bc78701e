// The life refill clock against a fake wall clock: credits, countdown text, the expiry rules and
// a stamp later than now.
#include "Classes/Game/record/LocalClock.h"
#include "Classes/Game/record/UserData.h"

#include "engine/storage/UserDefault.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using engine::UserDefault;

namespace {

struct Stamp {
    int year, month, day, hour, minute, second;
    bool operator==(const Stamp&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stamp& s) {
    return os << s.year << "-" << s.month << "-" << s.day << " " << s.hour << ":" << s.minute << ":"
              << s.second;
}

class LifeRefillTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            m_savedTz = tz;
        }
        setZone("UTC0");
        std::string tmpl = (fs::temp_directory_path() / "fallbeat-refill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        UserDefault::destroyInstance();
        UserDefault::getInstance()->setStorePath((m_dir / UserDefault::kDefaultFileName).string());
        m_previousSource = LocalClock::setSource([this] { return m_now; });
        record->isHaveSaveFile();
    }
    void TearDown() override {
        LocalClock::setSource(m_previousSource);
        UserDefault::destroyInstance();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        if (m_savedTz) {
            setenv("TZ", m_savedTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static void setZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

    // Sets the fake clock to a local date and time (the zone in force, DST decided by mktime).
    void setNow(const Stamp& s) {
        std::tm tm{};
        tm.tm_year = s.year - 1900;
        tm.tm_mon = s.month - 1;
        tm.tm_mday = s.day;
        tm.tm_hour = s.hour;
        tm.tm_min = s.minute;
        tm.tm_sec = s.second;
        tm.tm_isdst = -1;
        m_now = std::mktime(&tm);
    }
    void setUtcNow(const Stamp& s) {
        std::tm tm{};
        tm.tm_year = s.year - 1900;
        tm.tm_mon = s.month - 1;
        tm.tm_mday = s.day;
        tm.tm_hour = s.hour;
        tm.tm_min = s.minute;
        tm.tm_sec = s.second;
        m_now = timegm(&tm);
    }

    // Stamps at `s` through the game's own call, with lives left at `lives`.
    void stampAt(const Stamp& s, int lives) {
        setNow(s);
        record->saveGameTime();
        record->setLifeCount(lives);
    }

    Stamp storedStamp() const {
        UserDefault* st = UserDefault::getInstance();
        return {st->getIntegerForKey("year"),   st->getIntegerForKey("month"),
                st->getIntegerForKey("day"),    st->getIntegerForKey("hour"),
                st->getIntegerForKey("minute"), st->getIntegerForKey("second")};
    }

    UserData* record = UserData::getInstance();
    std::time_t m_now = 0;
    LocalClock::Source m_previousSource;
    std::optional<std::string> m_savedTz;
    fs::path m_dir;
};

constexpr Stamp at(int h, int m, int s) {
    return {2026, 12, 22, h, m, s};
}

TEST_F(LifeRefillTest, FreshRecordIsLongExpired) {
    setNow(at(10, 0, 0));
    record->setLifeCount(2);
    EXPECT_EQ(record->getGameTimes(), -1);
    EXPECT_EQ(record->getLifeTime(), "MAX");
    EXPECT_EQ(record->getLifeCount(), 5);
    EXPECT_EQ(storedStamp(), (Stamp{0, 0, 0, 0, 0, 0})) << "the stamp is not touched";
}

TEST_F(LifeRefillTest, SaveGameTimeStampsLocalTimeWithoutFlushing) {
    setUtcNow({2026, 12, 22, 23, 30, 15});
    setZone("UTC-2"); // two hours east of UTC: already the 23rd
    record->saveGameTime();
    EXPECT_EQ(storedStamp(), (Stamp{2026, 12, 23, 1, 30, 15}));
    UserDefault::destroyInstance();
    UserDefault::getInstance()->setStorePath((m_dir / UserDefault::kDefaultFileName).string());
    EXPECT_EQ(storedStamp(), (Stamp{0, 0, 0, 0, 0, 0})) << "not flushed";
}

struct RefillCase {
    const char* name;
    Stamp stamp;
    int lives;
    Stamp now;
    int gameTimes;    // what getGameTimes() answers at `now`
    const char* text; // what getLifeTime() then returns
    int livesAfter;
    bool stampRestarted; // the stamp now reads `now`; otherwise it is unchanged
};

class RefillCaseTest : public LifeRefillTest, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(RefillCaseTest, CreditsAndCountsDown) {
    const RefillCase& c = GetParam();
    stampAt(c.stamp, c.lives);
    setNow(c.now);
    EXPECT_EQ(record->getGameTimes(), c.gameTimes);
    EXPECT_EQ(storedStamp(), c.stamp) << "asking for the time changes nothing";
    EXPECT_EQ(record->getLifeTime(), c.text);
    EXPECT_EQ(record->getLifeCount(), c.livesAfter);
    EXPECT_EQ(storedStamp(), c.stampRestarted ? c.now : c.stamp);
    // Everything the clock wrote is on disk.
    UserDefault::destroyInstance();
    UserDefault::getInstance()->setStorePath((m_dir / UserDefault::kDefaultFileName).string());
    EXPECT_EQ(record->getLifeCount(), c.livesAfter);
    EXPECT_EQ(storedStamp(), c.stampRestarted ? c.now : c.stamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefillCaseTest,
    ::testing::Values(
        RefillCase{"JustStamped", at(10, 0, 0), 4, at(10, 0, 0), 0, "04:59", 4, false},
        RefillCase{"OneSecond", at(10, 0, 0), 4, at(10, 0, 1), 1, "04:58", 4, false},
        RefillCase{"NotYet", at(10, 0, 0), 3, at(10, 4, 59), 299, "00:00", 3, false},
        RefillCase{"OneLife", at(10, 0, 0), 3, at(10, 5, 0), 300, "04:59", 4, true},
        RefillCase{"OneLifeAndRestDropped", at(10, 0, 0), 2, at(10, 7, 30), 450, "02:29", 3, true},
        RefillCase{"TwoLivesFillUp", at(10, 0, 0), 3, at(10, 10, 30), 630, "MAX", 5, false},
        // A damaged store's count of lives, with lives due: no overflow, full.
        RefillCase{"MostLivesAStoreHolds", at(10, 0, 0), INT_MAX, at(10, 10, 0), 600, "MAX", 5,
                   false},
        RefillCase{"AcrossTheHour", at(10, 50, 0), 1, at(11, 5, 0), 900, "04:59", 4, true},
        RefillCase{"HourDifferenceTwo", at(10, 0, 0), 0, at(12, 59, 59), 10799, "MAX", 5, false},
        RefillCase{"HourDifferenceThree", at(10, 0, 0), 0, at(13, 0, 0), -1, "MAX", 5, false},
        RefillCase{"ThreeHoursOnTheClock", at(10, 59, 0), 0, at(13, 0, 0), -1, "MAX", 5, false},
        RefillCase{
            "NewDay", {2026, 12, 14, 23, 58, 0}, 0, {2026, 12, 15, 0, 1, 0}, -1, "MAX", 5, false},
        RefillCase{"NewMonthSmallerDay",
                   {2026, 1, 31, 12, 0, 0},
                   0,
                   {2026, 2, 1, 12, 0, 0},
                   -1,
                   "MAX",
                   5,
                   false},
        RefillCase{
            "NewYear", {2026, 12, 31, 23, 59, 0}, 0, {2027, 1, 1, 0, 0, 30}, -1, "MAX", 5, false},
        // Past the second counts that 32 and unsigned 32 bits hold (2038-01-19 03:14:07 and
        // 2106-02-07 06:28:15 UTC).
        RefillCase{"PastSigned32BitSeconds",
                   {2038, 1, 19, 3, 12, 0},
                   3,
                   {2038, 1, 19, 3, 17, 0},
                   300,
                   "04:59",
                   4,
                   true},
        RefillCase{"PastUnsigned32BitSeconds",
                   {2106, 2, 7, 6, 26, 0},
                   3,
                   {2106, 2, 7, 6, 30, 59},
                   299,
                   "00:00",
                   3,
                   false}),
    [](const ::testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });

// A stamp later than now restarts at now: no life is taken and the countdown runs again.
struct FutureCase {
    const char* name;
    Stamp stamp;
    Stamp now;
};

class FutureStampTest : public LifeRefillTest, public ::testing::WithParamInterface<FutureCase> {};

TEST_P(FutureStampTest, RestartsTheStampAndKeepsTheLives) {
    const FutureCase& c = GetParam();
    stampAt(c.stamp, 3);
    setNow(c.now);
    testing_support::LogCapture log;
    EXPECT_EQ(record->getLifeTime(), "04:59");
    EXPECT_EQ(record->getLifeCount(), 3);
    EXPECT_EQ(storedStamp(), c.now);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(record->getGameTimes(), 0);

    // Counting goes on from the restart.
    m_now += 300;
    EXPECT_EQ(record->getLifeTime(), "04:59");
    EXPECT_EQ(record->getLifeCount(), 4);
    m_now += 299;
    EXPECT_EQ(record->getLifeTime(), "00:00");
    m_now += 1;
    EXPECT_EQ(record->getLifeTime(), "MAX");
    EXPECT_EQ(record->getLifeCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FutureStampTest,
    ::testing::Values(
        FutureCase{"SecondsBack", at(10, 30, 0), at(10, 29, 59)},
        FutureCase{"HourBack", at(10, 30, 0), at(9, 30, 0)},
        FutureCase{"DayBack", {2026, 12, 23, 9, 0, 0}, at(10, 0, 0)},
        FutureCase{"MonthBackLaterDay", {2026, 12, 1, 9, 0, 0}, {2026, 11, 30, 9, 0, 0}},
        FutureCase{"YearBackLaterMonth", {2027, 1, 5, 9, 0, 0}, {2026, 3, 5, 9, 0, 0}}),
    [](const ::testing::TestParamInfo<FutureCase>& info) { return std::string(info.param.name); });

TEST_F(LifeRefillTest, DaylightSavingFallBackTakesNoLife) {
    setZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 02:40 summer time, then the clocks go back at 03:00: 40 real minutes later it is 02:20.
    setUtcNow({2026, 10, 25, 0, 40, 0});
    record->saveGameTime();
    record->setLifeCount(2);
    EXPECT_EQ(storedStamp(), (Stamp{2026, 10, 25, 2, 40, 0}));
    setUtcNow({2026, 10, 25, 1, 20, 0});
    EXPECT_EQ(record->getLifeTime(), "04:59");
    EXPECT_EQ(record->getLifeCount(), 2);
    EXPECT_EQ(storedStamp(), (Stamp{2026, 10, 25, 2, 20, 0}));
}

TEST_F(LifeRefillTest, OutOfRangeStampFieldsTakeNoLife) {
    setNow(at(10, 0, 0));
    record->setLifeCount(1);
    UserDefault* st = UserDefault::getInstance();
    for (const auto& [key, value] :
         std::array<std::pair<const char*, int>, 6>{{{"year", 2026},
                                                     {"month", 12},
                                                     {"day", 22},
                                                     {"hour", 9},
                                                     {"minute", 2147483647},
                                                     {"second", 0}}}) {
        st->setIntegerForKey(key, value);
    }
    EXPECT_EQ(record->getLifeTime(), "04:59");
    EXPECT_EQ(record->getLifeCount(), 1);
    EXPECT_EQ(storedStamp(), at(10, 0, 0));
}

} // namespace
