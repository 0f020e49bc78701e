// A temporary folder for one test, with a helper that writes fixture files into it.
#pragma once

#include <string>

namespace testing_support {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return m_path; }
    // Writes `content` to path()/relative, creating folders; returns the full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string m_path;
};

} // namespace testing_support
