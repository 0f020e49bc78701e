// Input scripts: any text is parsed; what is accepted is written back as `--record` would and
// must read back as the same events, and its lines must be stable from then on.
#include "platform/desktop/input/InputScript.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "input script: %s: %s\n", what, detail.c_str());
    std::abort();
}

std::string written(const std::vector<desktop::ScriptEvent>& events) {
    std::string text;
    for (const desktop::ScriptEvent& e : events) {
        text += desktop::InputScript::format(e) + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto events = desktop::InputScript::parse(text, error);
    if (!events) {
        if (error.rfind("line ", 0) != 0) {
            fail("a refusal names no line", error);
        }
        return 0;
    }
    const std::string first = written(*events);
    const auto back = desktop::InputScript::parse(first, error);
    if (!back) {
        fail("a written script is refused", error + "\n" + first);
    }
    if (back->size() != events->size()) {
        fail("a written script reads as another number of events", first);
    }
    for (std::size_t i = 0; i < events->size(); ++i) {
        const desktop::ScriptEvent& a = (*events)[i];
        const desktop::ScriptEvent& b = (*back)[i];
        // Times and positions are written to 0.001 ms and 0.01 points; the rest exactly.
        if (a.kind != b.kind || a.key != b.key || a.id != b.id || a.text != b.text) {
            fail("an event changes when written", desktop::InputScript::format(a));
        }
    }
    if (written(*back) != first) {
        fail("written lines change when read and written again", first);
    }
    return 0;
}
