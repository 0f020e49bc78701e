// Running the fallbeat program for the tests.
#include "tests/platform/desktop_host/CommandRun.h"

#include "engine/base/AtomicFile.h"

#include <cstdio>
#include <sys/wait.h>

namespace desktop_test {

CommandRun run(const std::string& command, const std::string& errFile) {
    CommandRun r;
    FILE* pipe = popen((command + " 2>" + errFile).c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A normal end gives the shell's exit code, so "exit 3" yields 3; an end by signal yields -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has waited for the command, when its stderr is complete.
    engine::readWholeFile(errFile, r.err);
    return r;
}

} // namespace desktop_test
