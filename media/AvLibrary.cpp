// Run-time loading of libavformat and libavcodec.
#include "media/AvLibrary.h"

#include <dlfcn.h>

extern "C" {
#include <libavutil/macros.h>
}

#include <type_traits>

namespace media {
namespace {

const AvLibrary* load() {
    static AvLibrary a;
    const char* libs[] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                          "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                          "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
    void* handles[3] = {};
    for (int i = 0; i < 3; ++i) {
        handles[i] = dlopen(libs[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            return nullptr;
        }
    }
    bool ok = true;
    auto bind = [&](auto& fn, const char* name) {
        void* sym = nullptr;
        for (void* h : handles) {
            if (!sym) {
                sym = dlsym(h, name);
            }
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
        ok = ok && sym != nullptr;
    };
    bind(a.avformat_open_input, "avformat_open_input");
    bind(a.avformat_find_stream_info, "avformat_find_stream_info");
    bind(a.av_find_best_stream, "av_find_best_stream");
    bind(a.avformat_close_input, "avformat_close_input");
    bind(a.avcodec_alloc_context3, "avcodec_alloc_context3");
    bind(a.avcodec_parameters_to_context, "avcodec_parameters_to_context");
    bind(a.avcodec_open2, "avcodec_open2");
    bind(a.avcodec_free_context, "avcodec_free_context");
    bind(a.av_packet_alloc, "av_packet_alloc");
    bind(a.av_packet_free, "av_packet_free");
    bind(a.av_packet_unref, "av_packet_unref");
    bind(a.av_read_frame, "av_read_frame");
    bind(a.avcodec_send_packet, "avcodec_send_packet");
    bind(a.avcodec_receive_frame, "avcodec_receive_frame");
    bind(a.av_frame_alloc, "av_frame_alloc");
    bind(a.av_frame_free, "av_frame_free");
    bind(a.av_frame_unref, "av_frame_unref");
    bind(a.av_log_set_level, "av_log_set_level");
    if (!ok) {
        return nullptr;
    }
    // Errors come back in the result; the library's own console chatter is switched off.
    a.av_log_set_level(AV_LOG_QUIET);
    return &a;
}

} // namespace

const AvLibrary* AvLibrary::get() {
    static const AvLibrary* library = load();
    return library;
}

} // namespace media
