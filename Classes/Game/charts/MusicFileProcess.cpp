// The analysis source: built-in tables or host analysis in, chart out.
#include "Classes/Game/charts/MusicFileProcess.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <optional>

MusicFileProcess* MusicFileProcess::getInstance() {
    // Never destroyed (callers keep the pointer); engine::shutdown empties it instead.
    static MusicFileProcess* instance = new MusicFileProcess();
    static bool live = false;
    if (!live) {
        live = true;
        engine::Lifetime::add("MusicFileProcess", [] {
            *instance = MusicFileProcess();
            live = false;
        });
    }
    return instance;
}

void MusicFileProcess::processBuiltin(int index, int32_t level) {
    pixHeight = level == kLevelEasy   ? builtinEasyHeights[index]
                : level == kLevelHard ? builtinHardHeights[index]
                                      : builtinHeights[index];
    pixHeightTimes = builtinTimes[index];
    pixNum = builtinFrameCounts[index];
    checkFrames();
}

void MusicFileProcess::process(const std::string& path, int32_t level) {
    Lumo_JniManage* jni = Lumo_JniManage::sharedManage();
    const char* host = kLumoHostActivityClassPath;
    // The level holds for the host's next analyses; Normal is said too once another was asked,
    // so a song is never analysed at the previous song's level.
    if (level == kLevelEasy || level == kLevelHard || m_hostLevel != kLevelNormal) {
        const int32_t asked = level == kLevelEasy || level == kLevelHard ? level : kLevelNormal;
        jni->getStaticMethodWithInt_P(host, "setAnalysisLevel", asked);
        m_hostLevel = asked;
    }
    jni->getStaticMethodWithString_P(host, "processMusicFile", path);
    std::optional<std::vector<int32_t>> heights =
        jni->getStaticMethodWithIntp_R(host, "getPixHeight");
    std::optional<std::vector<int32_t>> times =
        jni->getStaticMethodWithIntp_R(host, "getPixHeightMillTimes");
    const int32_t reported = jni->getStaticMethodWithInt_R(host, "getPixNumFrames");

    m_hostHeights = heights ? std::move(*heights) : std::vector<int32_t>();
    m_hostTimes = times ? std::move(*times) : std::vector<int32_t>();
    pixHeight = heights ? m_hostHeights.data() : nullptr;
    pixHeightTimes = times ? m_hostTimes.data() : nullptr;
    pixNum = reported;
    if (heights && times) {
        // Never read past the end of the arrays the host actually delivered.
        const size_t shortest = std::min(m_hostHeights.size(), m_hostTimes.size());
        if (reported > 0 && static_cast<size_t>(reported) > shortest) {
            engine::logWarning("host frames: count %d but arrays of %zu and %zu; using %zu",
                               reported, m_hostHeights.size(), m_hostTimes.size(), shortest);
            pixNum = static_cast<int32_t>(shortest);
        }
    }
    checkFrames();
}

void MusicFileProcess::checkFrames() {
    if (pixHeight != nullptr && pixHeightTimes != nullptr && pixNum > 0) {
        engine::log("proces begin......");
        keySpectrum2();
    } else {
        engine::log("proces data error!");
        musicKeyVec.clear();
    }
}

void MusicFileProcess::keySpectrum2() {
    musicKeyVec = DataGrouped::parse(pixHeight, pixHeightTimes, pixNum, 0.0f);
}

MusicKeyVec MusicFileProcess::getKeyTimeSpectrumVec() {
    engine::log("musicKeyVec size = %lu", static_cast<unsigned long>(musicKeyVec.size()));
    return musicKeyVec;
}
