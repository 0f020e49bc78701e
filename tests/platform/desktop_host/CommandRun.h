// The fallbeat program as these tests run it: a shell command line, its output and exit status.
#pragma once

#include <string>

namespace desktop_test {

#ifdef FALLBEAT_EXE
constexpr const char* kExe = FALLBEAT_EXE;
#else
constexpr const char* kExe = ""; // no program built: the tests that need it skip
#endif

struct CommandRun {
    int status = -1; // the exit status; -1 when it did not exit (a signal) or did not start
    std::string out;
    std::string err;
};

// Runs `command` through the shell: stdout captured, stderr written to `errFile` and read back.
CommandRun run(const std::string& command, const std::string& errFile);

} // namespace desktop_test
