// Fuzz target support: a quiet log and a private temporary folder.
#include "tests/fuzz/FuzzSupport.h"

#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace fuzz {
namespace {

std::string& folder() {
    static std::string dir;
    return dir;
}

} // namespace

void setUp() {
    if (!folder().empty()) {
        return;
    }
    // FALLBEAT_FUZZ_LOG=1 keeps the log on standard error, to see what a crashing input did.
    const char* keep = std::getenv("FALLBEAT_FUZZ_LOG");
    if (keep == nullptr || std::string_view(keep) != "1") {
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
    }
    // A memory file system where there is one: the readers' atomic writes sync to disk.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "fallbeat-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        std::perror("fallbeat fuzz: mkdtemp");
        std::abort();
    }
    folder() = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder(), ec);
    });
}

std::string path(const std::string& name) {
    return folder() + "/" + name;
}

void writeFile(const std::string& file, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        std::perror("fallbeat fuzz: fopen");
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::perror("fallbeat fuzz: fwrite");
        std::abort();
    }
    std::fclose(f);
}

void clearFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace fuzz
