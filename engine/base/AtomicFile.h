// Whole-file replacement that a crash or a full disk can never leave half done.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Replaces the file at `path` with `data`: writes a temporary file with a unique name beside it
// ("<file>.tmp-XXXXXX", so two processes never share one), syncs it to disk, renames it over
// `path` and syncs the folder. A reader sees the old file or the new one, whole, at every moment.
// When `path` is a symbolic link, the file it leads to is replaced (see resolveLinks), so the
// link stays a link. The new file keeps the permission bits of the one it replaces (0644 for a
// new file) and its owner and group where the process may give them (as root). On failure the
// temporary file is removed, `path` is untouched, and `error` (when given) says which step
// failed and why, in plain words. Any thread; concurrent writers of one path each land whole,
// the last rename wins.
bool writeFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

// The file that a write of `path` lands in: `path` itself, or the end of the chain of symbolic
// links that starts there (each relative link read from its own link's folder; a dangling link
// gives the name it points to). "" with `error` set for a loop or a chain of more than 40 links.
std::string resolveLinks(const std::string& path, std::string* error = nullptr);

// The infix of the temporary files above: "<file>" + kAtomicTempInfix + six characters.
inline constexpr const char* kAtomicTempInfix = ".tmp-";

// Removes temporary files ("<file>.tmp-*") of `path` that a process killed mid-write left
// behind, those at least `minAgeSeconds` old: 0 for a file one process owns, a minute for a file
// other processes may be writing at the same moment (a live write takes milliseconds).
void removeAtomicTemps(const std::string& path, int minAgeSeconds = 0);

// Reads the whole file at `path` into `out`. Returns 0, or the errno of the failure (ENOENT for a
// missing file, EISDIR for a folder, ...); never throws.
int readWholeFile(const std::string& path, std::string& out);

// Makes the folder `path` and its parents when missing. False, logged with the cause, when it is
// not a folder afterwards.
bool ensureFolder(const std::string& path);

// Moves an unusable file out of the way as "<file>.corrupt-<UTC time>" ("-2", "-3" ... added when
// that name is taken), never replacing an existing file. Returns the new name, or "" with
// `error` set when the file could not be moved.
std::string keepFileAside(const std::string& path, std::string* error = nullptr);

} // namespace engine
