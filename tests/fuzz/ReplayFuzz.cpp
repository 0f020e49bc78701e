// Replay files: read as the play command reads them; one that reads is written back, read again
// to the same replay, and scored from its inputs when it carries its chart.
#include "Classes/Game/play/PlayRescore.h"
#include "platform/desktop/app/Replay.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<desktop::Replay> replay = desktop::Replay::fromJson(text, error);
    if (!replay) {
        return 0;
    }
    const std::optional<desktop::Replay> again = desktop::Replay::fromJson(replay->toJson(), error);
    if (!again || again->toJson() != replay->toJson()) {
        std::abort(); // what is written must read back as it was
    }
    if (replay->chart) {
        (void)rescorePlay(replay->setup(), replay->inputs, replay->songEndMs.value_or(60000.0));
    }
    return 0;
}
