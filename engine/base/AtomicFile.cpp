// Atomic whole-file replacement through a unique temporary file, fsync and rename.
#include "engine/base/AtomicFile.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

std::string folderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool writeAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// rename() that fails with EEXIST instead of replacing `to`.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP) {
        return errno;
    }
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) {
        return EEXIST;
    }
    return ::rename(from, to) == 0 ? 0 : errno;
}

} // namespace

int readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            out.clear();
            return err;
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return 0;
}

bool ensureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec)) {
        logError("cannot create the folder %s: %s", path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::string keepFileAside(const std::string& path, std::string* error) {
    const std::string base = path + ".corrupt-" + utcStamp();
    std::string target = base;
    int err = 0;
    for (int n = 2; n < 10000; ++n) {
        err = renameNoReplace(path.c_str(), target.c_str());
        if (err != EEXIST) {
            break;
        }
        target = base + "-" + std::to_string(n);
    }
    if (err != 0) {
        if (error != nullptr) {
            *error = "cannot rename it to " + target + ": " + std::strerror(err);
        }
        return {};
    }
    return target;
}

std::string resolveLinks(const std::string& path, std::string* error) {
    // As the kernel's own limit on links followed in one lookup.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current; // a file, a folder, or nothing yet: the write lands here
        }
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size()) {
            if (n < 0 && errno == ENOENT) {
                return current; // removed meanwhile
            }
            if (error != nullptr) {
                *error = "cannot read the link " + current + ": " +
                         std::strerror(n < 0 ? errno : ENAMETOOLONG);
            }
            return {};
        }
        const std::filesystem::path next(std::string(target.data(), std::size_t(n)));
        current =
            next.is_absolute()
                ? next.string()
                : (std::filesystem::path(current).parent_path() / next).lexically_normal().string();
    }
    if (error != nullptr) {
        *error = "cannot follow the links from " + path + ": " + std::strerror(ELOOP);
    }
    return {};
}

bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    std::string linkError;
    const std::string target = resolveLinks(path, &linkError);
    if (target.empty()) {
        if (error != nullptr) {
            *error = linkError;
        }
        return false;
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    std::string temp = target + kAtomicTempInfix + "XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const char* step = "create";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    temp.assign(name.data());
    bool ok = fd >= 0;
    int err = ok ? 0 : errno;
    // mkostemp makes the file private; the new file is as readable as the one it replaces, or as
    // a saved file. Its owner stays where the process may keep it (root writing a player's file).
    const mode_t mode = replacing && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
    // A process that may not give it (EPERM) makes the file its own, as a plain save would.
    if (ok && replacing && S_ISREG(old.st_mode) &&
        (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        step = "set the owner of";
        ok = false;
        err = errno;
    }
    if (ok && (::fchmod(fd, mode) != 0 || !writeAll(fd, data))) {
        step = "write";
        ok = false;
        err = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        step = "sync";
        ok = false;
        err = errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        step = "close";
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        step = "rename";
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (fd >= 0) {
            ::unlink(temp.c_str());
        }
        if (error != nullptr) {
            *error = std::string("cannot ") + step + " " + (fd >= 0 ? temp : target + ".tmp-*") +
                     ": " + std::strerror(err);
        }
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void removeAtomicTemps(const std::string& path, int minAgeSeconds) {
    const auto now = std::filesystem::file_time_type::clock::now();
    const std::filesystem::path p(path);
    const std::string prefix = p.filename().string() + kAtomicTempInfix;
    std::error_code ec;
    std::filesystem::directory_iterator it(folderOf(path), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::error_code removeError;
        const auto written = std::filesystem::last_write_time(it->path(), removeError);
        if (minAgeSeconds <= 0 ||
            (!removeError && now - written >= std::chrono::seconds(minAgeSeconds))) {
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

} // namespace engine
