// Music operations forwarded to the host activity.
#include "Classes/Lumo/ANDROID_MusicManager.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"

void ANDROID_MusicManager::resetMusicData() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "resetMusicData");
}

void ANDROID_MusicManager::beginMusicScan() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "beginMusicScan");
}

bool ANDROID_MusicManager::isMusicScanning() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithBool_R(kLumoHostActivityClassPath,
                                                                     "isMusicScanning");
}

int ANDROID_MusicManager::getMusicScanCount() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithInt_R(kLumoHostActivityClassPath,
                                                                    "getMusicScanCount");
}

std::vector<std::string> ANDROID_MusicManager::getMusicName() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithStrVector_R(
        kLumoHostActivityClassPath, "getMusicName");
}

std::vector<std::string> ANDROID_MusicManager::getMusicURL() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithStrVector_R(
        kLumoHostActivityClassPath, "getMusicURL");
}

std::vector<std::string> ANDROID_MusicManager::getMusicArtist() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithStrVector_R(
        kLumoHostActivityClassPath, "getMusicArtist");
}

std::vector<int32_t> ANDROID_MusicManager::getMusicLength() {
    return Lumo_JniManage::sharedManage()
        ->getStaticMethodWithIntp_R(kLumoHostActivityClassPath, "getMusicLength")
        .value_or(std::vector<int32_t>());
}

std::vector<int32_t> ANDROID_MusicManager::sortTitles(const std::vector<std::string>& titles) {
    return Lumo_JniManage::sharedManage()
        ->getStaticMethodWithStrVectorIntp_R(kLumoHostActivityClassPath, "sortTitles", titles)
        .value_or(std::vector<int32_t>());
}

void ANDROID_MusicManager::initPlayerWithURL(const char* url) {
    Lumo_JniManage::sharedManage()->getStaticMethodWithString_P(
        kLumoHostActivityClassPath, "initPlayerWithURL", std::string(url ? url : ""));
}

void ANDROID_MusicManager::playMusic() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "playMusic");
}

void ANDROID_MusicManager::pauseMusic() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "pauseMusic");
}

void ANDROID_MusicManager::stopMusic() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "stopMusic");
}

bool ANDROID_MusicManager::isMusicPlayEnd() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithBool_R(kLumoHostActivityClassPath,
                                                                     "isMusicPlayEnd");
}

double ANDROID_MusicManager::getMusicTimes() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithDouble_R(kLumoHostActivityClassPath,
                                                                       "getMusicTimes");
}

double ANDROID_MusicManager::getMusicCurTimes() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithDouble_R(kLumoHostActivityClassPath,
                                                                       "getMusicCurTimes");
}

void ANDROID_MusicManager::setMusicRate(int percent) {
    Lumo_JniManage::sharedManage()->getStaticMethodWithInt_P(kLumoHostActivityClassPath,
                                                             "setMusicRate", percent);
}

int ANDROID_MusicManager::getMusicRate() {
    return Lumo_JniManage::sharedManage()->getStaticMethodWithInt_R(kLumoHostActivityClassPath,
                                                                    "getMusicRate");
}

void ANDROID_MusicManager::seekMusic(int ms) {
    Lumo_JniManage::sharedManage()->getStaticMethodWithInt_P(kLumoHostActivityClassPath,
                                                             "seekMusic", ms);
}

void ANDROID_MusicManager::playPreview(const std::string& url) {
    Lumo_JniManage::sharedManage()->getStaticMethodWithString_P(kLumoHostActivityClassPath,
                                                                "playPreview", url);
}

void ANDROID_MusicManager::stopPreview() {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, "stopPreview");
}
