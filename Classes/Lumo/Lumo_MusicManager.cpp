// The music facade: each operation forwards to the platform class.
#include "Classes/Lumo/Lumo_MusicManager.h"

#include "Classes/Lumo/ANDROID_MusicManager.h"

#include <algorithm>
#include <cmath>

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

void Lumo_MusicManager::setMusicRate(double rate) {
    const double r = std::isfinite(rate) ? std::clamp(rate, 0.5, 2.0) : 1.0;
    ANDROID_MusicManager::setMusicRate(static_cast<int>(std::lround(r * 100.0)));
}

double Lumo_MusicManager::getMusicRate() {
    return ANDROID_MusicManager::getMusicRate() / 100.0;
}

void Lumo_MusicManager::seekMusic(double seconds) {
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    ANDROID_MusicManager::seekMusic(static_cast<int>(ms));
}

void Lumo_MusicManager::playPreview(const std::string& url) {
    ANDROID_MusicManager::playPreview(url);
}

void Lumo_MusicManager::stopPreview() {
    ANDROID_MusicManager::stopPreview();
}
