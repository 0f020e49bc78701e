// What the fuzz targets share: a quiet log and a private folder for readers that take files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Drops every log line (formatting still runs, as in the game; FALLBEAT_FUZZ_LOG=1 keeps them on
// standard error) and makes the per-process folder.
void setUp();
// A path inside this process's own temporary folder.
std::string path(const std::string& name);
// Writes the input to `file`, replacing it.
void writeFile(const std::string& file, const uint8_t* data, size_t size);
// Empties the folder (keep-aside copies and the like pile up otherwise).
void clearFolder();

} // namespace fuzz
