// The music facade: each operation forwards to the platform class.
#include "Classes/Lumo/Lumo_MusicManager.h"

#include "Classes/Lumo/ANDROID_MusicManager.h"

void Lumo_MusicManager::resetMusicData() {
    ANDROID_MusicManager::resetMusicData();
}

void Lumo_MusicManager::beginMusicScan() {
    ANDROID_MusicManager::beginMusicScan();
}

bool Lumo_MusicManager::isMusicScanning() {
    return ANDROID_MusicManager::isMusicScanning();
}

int Lumo_MusicManager::getMusicScanCount() {
    return ANDROID_MusicManager::getMusicScanCount();
}

std::vector<std::string> Lumo_MusicManager::getMusicName() {
    return ANDROID_MusicManager::getMusicName();
}

std::vector<std::string> Lumo_MusicManager::getMusicURL() {
    return ANDROID_MusicManager::getMusicURL();
}

std::vector<std::string> Lumo_MusicManager::getMusicArtist() {
    return ANDROID_MusicManager::getMusicArtist();
}

std::vector<int32_t> Lumo_MusicManager::getMusicLength() {
    return ANDROID_MusicManager::getMusicLength();
}

std::vector<int32_t> Lumo_MusicManager::sortTitles(const std::vector<std::string>& titles) {
    return ANDROID_MusicManager::sortTitles(titles);
}

void Lumo_MusicManager::initPlayerWithURL(const char* url) {
    ANDROID_MusicManager::initPlayerWithURL(url);
}

void Lumo_MusicManager::playMusic() {
    ANDROID_MusicManager::playMusic();
}

void Lumo_MusicManager::pauseMusic() {
    ANDROID_MusicManager::pauseMusic();
}

void Lumo_MusicManager::stopMusic() {
    ANDROID_MusicManager::stopMusic();
}

bool Lumo_MusicManager::isMusicPlayEnd() {
    return ANDROID_MusicManager::isMusicPlayEnd();
}

double Lumo_MusicManager::getMusicTimes() {
    return ANDROID_MusicManager::getMusicTimes();
}

double Lumo_MusicManager::getMusicCurTimes() {
    return ANDROID_MusicManager::getMusicCurTimes();
}
