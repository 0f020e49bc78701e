// A GL surface for the Java test host, as a GLSurfaceView gives a device's game thread: a
// surfaceless EGL context current on the calling thread with a framebuffer object bound in place
// of a window, its pixels read back, and the loss of the context. JNI natives of
// org.fallbeat.test.TestSurface (libfallbeat_testsurface.so).
#include "platform/gles/FramebufferTarget.h"
#include "platform/gles/egl/EglContext.h"

#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Surface {
    std::unique_ptr<gles::EglContext> context;
    std::unique_ptr<gles::FramebufferTarget> frame;
};

Surface& surface() {
    static Surface s;
    return s;
}

bool bindFrame(int width, int height) {
    Surface& s = surface();
    s.frame.reset(); // first: its deletion unbinds whatever framebuffer is bound
    s.frame = gles::FramebufferTarget::create(s.context->api(), width, height);
    if (!s.frame) {
        return false;
    }
    const gles::GlesApi& gl = s.context->api();
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    return true;
}

jboolean JNICALL create(JNIEnv*, jclass, jint width, jint height) {
    Surface& s = surface();
    if (!s.context) {
        std::string error;
        s.context = gles::EglContext::createSurfaceless(&error);
        if (!s.context) {
            std::fprintf(stderr, "TestSurface: %s\n", error.c_str());
            return JNI_FALSE;
        }
    } else if (!s.context->makeCurrent()) {
        return JNI_FALSE;
    }
    return bindFrame(width, height) ? JNI_TRUE : JNI_FALSE;
}

// The frame as RGBA rows from the top, as a window shows it.
jbyteArray JNICALL readPixels(JNIEnv* env, jclass) {
    Surface& s = surface();
    if (!s.context || !s.frame) {
        return nullptr;
    }
    const int w = s.frame->getWidth();
    const int h = s.frame->getHeight();
    const std::size_t row = std::size_t(w) * 4;
    std::vector<unsigned char> pixels(row * std::size_t(h));
    const gles::GlesApi& gl = s.context->api();
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    jbyteArray out = env->NewByteArray(jsize(pixels.size()));
    if (out == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        env->SetByteArrayRegion(
            out, jsize(std::size_t(y) * row), jsize(row),
            reinterpret_cast<const jbyte*>(pixels.data() + std::size_t(h - 1 - y) * row));
    }
    return out;
}

// The context dies with every GL name in it, and a new one is made current, as after an
// Android surface was lost.
jboolean JNICALL loseContext(JNIEnv*, jclass) {
    Surface& s = surface();
    if (!s.context || !s.frame) {
        return JNI_FALSE;
    }
    const int w = s.frame->getWidth();
    const int h = s.frame->getHeight();
    s.frame->forget();
    s.frame.reset();
    std::string error;
    if (!s.context->recreate(&error)) {
        std::fprintf(stderr, "TestSurface: %s\n", error.c_str());
        return JNI_FALSE;
    }
    return bindFrame(w, h) ? JNI_TRUE : JNI_FALSE;
}

// No context current on this thread (a surface the host has lost).
void JNICALL release(JNIEnv*, jclass) {
    Surface& s = surface();
    s.frame.reset();
    s.context.reset();
}

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("create"), const_cast<char*>("(II)Z"), reinterpret_cast<void*>(&create)},
    {const_cast<char*>("readPixels"), const_cast<char*>("()[B"),
     reinterpret_cast<void*>(&readPixels)},
    {const_cast<char*>("loseContext"), const_cast<char*>("()Z"),
     reinterpret_cast<void*>(&loseContext)},
    {const_cast<char*>("release"), const_cast<char*>("()V"), reinterpret_cast<void*>(&release)},
};

} // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    jclass cls = env->FindClass("org/fallbeat/test/TestSurface");
    if (cls == nullptr ||
        env->RegisterNatives(cls, kNatives, jint(std::size(kNatives))) != JNI_OK) {
        return JNI_ERR;
    }
    env->DeleteLocalRef(cls);
    return JNI_VERSION_1_6;
}
