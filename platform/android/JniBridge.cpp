// The library's JNI side: JNI_OnLoad installs the host backend over the loading VM and registers
// the natives of org.fallbeat.app.FallbeatNative, thin trampolines that convert the host's values
// and forward to NativeGame or to the song analysis. No C++ exception crosses into the VM.
#include "engine/base/Log.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/host/HostCall.h"
#include "media/SongAnalyzer.h"
#include "platform/android/NativeGame.h"
#include "platform/jvm/JniException.h"
#include "platform/jvm/JniString.h"
#include "platform/jvm/JvmHostBackend.h"

#include <jni.h>
#if defined(__ANDROID__)
#include <android/log.h>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace {

using android_app::NativeGame;

constexpr const char* kNativeClassPath = "org/fallbeat/app/FallbeatNative";
// Audio the analysis takes from the host: rates a device decodes to, channel counts of real files.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Not destroyed at process exit: the VM may already be gone then, and the backend's global
// reference could not be released. JNI_OnUnload deletes it while the VM still runs.
jvm::JvmHostBackend*& backend() {
    static jvm::JvmHostBackend* installed = nullptr;
    return installed;
}

// Runs `body`; an exception (memory exhausted, in practice) is logged and gives `fallback`.
template <class Result, class Body>
Result guarded(const char* what, Result fallback, Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        engine::logError("native: %s failed: %s", what, e.what());
    } catch (...) {
        engine::logError("native: %s failed", what);
    }
    return fallback;
}

template <class Body>
void guardedVoid(const char* what, Body body) {
    guarded(what, 0, [&] {
        body();
        return 0;
    });
}

// --- Game -------------------------------------------------------------------------------------

jboolean JNICALL nativeStart(JNIEnv* env, jclass, jint width, jint height, jstring packageRoot,
                             jstring writablePath) {
    return guarded("start", jboolean(JNI_FALSE), [&] {
        NativeGame::Config config;
        config.width = width;
        config.height = height;
        config.packageRoot = jvm::javaStringToUtf8(env, packageRoot);
        config.writablePath = jvm::javaStringToUtf8(env, writablePath);
        return NativeGame::instance().start(config) ? JNI_TRUE : JNI_FALSE;
    });
}

jboolean JNICALL nativeFrame(JNIEnv*, jclass, jdouble seconds) {
    return guarded("frame", jboolean(JNI_FALSE),
                   [&] { return NativeGame::instance().frame(seconds) ? JNI_TRUE : JNI_FALSE; });
}

// An event time from the host: uptime ms, or unknown (negative) for none.
double eventTime(jlong ms) {
    return ms >= 0 ? double(ms) : -1.0;
}

void touches(JNIEnv* env, NativeGame::TouchPhase phase, jintArray ids, jfloatArray xs,
             jfloatArray ys, jlong eventTimeMs) {
    guardedVoid("touches", [&] {
        if (ids == nullptr || xs == nullptr || ys == nullptr) {
            engine::logError("native: touches without ids or points; ignored");
            return;
        }
        const jsize n = env->GetArrayLength(ids);
        if (env->GetArrayLength(xs) != n || env->GetArrayLength(ys) != n) {
            engine::logError("native: touches with %d ids and %d x %d points; ignored", int(n),
                             int(env->GetArrayLength(xs)), int(env->GetArrayLength(ys)));
            return;
        }
        std::vector<jint> id(static_cast<size_t>(n));
        std::vector<jfloat> x(static_cast<size_t>(n));
        std::vector<jfloat> y(static_cast<size_t>(n));
        env->GetIntArrayRegion(ids, 0, n, id.data());
        env->GetFloatArrayRegion(xs, 0, n, x.data());
        env->GetFloatArrayRegion(ys, 0, n, y.data());
        std::vector<engine::TouchPoint> points(static_cast<size_t>(n));
        for (size_t i = 0; i < points.size(); ++i) {
            points[i] = engine::TouchPoint{id[i], x[i], y[i]};
        }
        NativeGame::instance().touches(phase, points, eventTime(eventTimeMs));
    });
}

void JNICALL nativeTouchesBegan(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys,
                                jlong eventTimeMs) {
    touches(env, NativeGame::TouchPhase::Began, ids, xs, ys, eventTimeMs);
}
void JNICALL nativeTouchesMoved(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys,
                                jlong eventTimeMs) {
    touches(env, NativeGame::TouchPhase::Moved, ids, xs, ys, eventTimeMs);
}
void JNICALL nativeTouchesEnded(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys,
                                jlong eventTimeMs) {
    touches(env, NativeGame::TouchPhase::Ended, ids, xs, ys, eventTimeMs);
}
void JNICALL nativeTouchesCancelled(JNIEnv* env, jclass, jintArray ids, jfloatArray xs,
                                    jfloatArray ys, jlong eventTimeMs) {
    touches(env, NativeGame::TouchPhase::Cancelled, ids, xs, ys, eventTimeMs);
}

void JNICALL nativeBackKey(JNIEnv*, jclass, jlong eventTimeMs) {
    guardedVoid("backKey", [&] { NativeGame::instance().backKey(eventTime(eventTimeMs)); });
}
void JNICALL nativeKeyDown(JNIEnv*, jclass, jint keyCode, jlong eventTimeMs) {
    guardedVoid("keyDown",
                [&] { NativeGame::instance().key(keyCode, true, eventTime(eventTimeMs)); });
}
void JNICALL nativeKeyUp(JNIEnv*, jclass, jint keyCode, jlong eventTimeMs) {
    guardedVoid("keyUp",
                [&] { NativeGame::instance().key(keyCode, false, eventTime(eventTimeMs)); });
}
void JNICALL nativeTextInput(JNIEnv* env, jclass, jstring text, jlong eventTimeMs) {
    guardedVoid("textInput", [&] {
        if (text == nullptr) {
            return;
        }
        NativeGame::instance().text(jvm::javaStringToUtf8(env, text), eventTime(eventTimeMs));
    });
}

jboolean JNICALL nativeSurfaceCreated(JNIEnv*, jclass, jint width, jint height) {
    return guarded("surfaceCreated", jboolean(JNI_FALSE), [&] {
        return NativeGame::instance().surfaceCreated(width, height) ? JNI_TRUE : JNI_FALSE;
    });
}

// --- Sound ------------------------------------------------------------------------------------

jboolean JNICALL nativeAudioStart(JNIEnv*, jclass, jint sampleRate) {
    return guarded("audioStart", jboolean(JNI_FALSE), [&] {
        return NativeGame::instance().audioStart(sampleRate) ? JNI_TRUE : JNI_FALSE;
    });
}
void JNICALL nativeAudioStop(JNIEnv*, jclass) {
    guardedVoid("audioStop", [] { NativeGame::instance().audioStop(); });
}

// The host's audio thread: the mix goes through a buffer of that thread's own, then into the
// Java array (no critical region is held while the mixer decodes).
jint JNICALL nativeAudioPull(JNIEnv* env, jclass, jfloatArray buffer, jint frames,
                             jlong presentedFrame, jlong presentedNanos) {
    return guarded("audioPull", jint(0), [&]() -> jint {
        if (buffer == nullptr || frames <= 0 ||
            jlong(frames) * 2 > jlong(env->GetArrayLength(buffer))) {
            engine::logError("native: audioPull of %d frames into %d floats refused", int(frames),
                             buffer == nullptr ? 0 : int(env->GetArrayLength(buffer)));
            return 0;
        }
        thread_local std::vector<float> mix;
        mix.resize(static_cast<size_t>(frames) * 2);
        const int got = NativeGame::instance().audioPull(mix.data(), static_cast<size_t>(frames),
                                                         presentedFrame, presentedNanos);
        env->SetFloatArrayRegion(buffer, 0, frames * 2, mix.data());
        return jint(got);
    });
}

jdouble JNICALL nativeSongPosition(JNIEnv*, jclass) {
    return guarded("songPosition", jdouble(-1.0),
                   [] { return jdouble(NativeGame::instance().songPosition().value_or(-1.0)); });
}

void JNICALL nativeEnterBackground(JNIEnv*, jclass) {
    guardedVoid("enterBackground", [] { NativeGame::instance().enterBackground(); });
}
void JNICALL nativeEnterForeground(JNIEnv*, jclass) {
    guardedVoid("enterForeground", [] { NativeGame::instance().enterForeground(); });
}
void JNICALL nativeResize(JNIEnv*, jclass, jint width, jint height) {
    guardedVoid("resize", [&] { NativeGame::instance().resize(width, height); });
}
void JNICALL nativeStop(JNIEnv*, jclass) {
    guardedVoid("stop", [] { NativeGame::instance().stop(); });
}

jintArray newIntArray(JNIEnv* env, const std::vector<jint>& values) {
    jintArray array = env->NewIntArray(jsize(values.size()));
    if (array == nullptr) {
        jvm::takePendingException(env);
        engine::logError("native: no memory for an int[%zu]", values.size());
        return nullptr;
    }
    env->SetIntArrayRegion(array, 0, jsize(values.size()), values.data());
    return array;
}

jintArray JNICALL nativePlayStatus(JNIEnv* env, jclass) {
    return guarded("playStatus", jintArray(nullptr), [&]() -> jintArray {
        const auto status = NativeGame::instance().playStatus();
        if (!status) {
            return nullptr;
        }
        return newIntArray(env, {status->perfect, status->nice, status->great, status->miss,
                                 status->score, status->chartKeys});
    });
}

// --- Analysis ---------------------------------------------------------------------------------

// {heights, times} as a new int[][] (the dense frames of the host interface), or null (logged)
// when there are no frames.
jobjectArray framesToJava(JNIEnv* env, const media::AnalysisFrames& frames) {
    if (frames.count() <= 0) {
        return nullptr;
    }
    jclass intArrayClass = env->FindClass("[I");
    if (intArrayClass == nullptr) {
        jvm::takePendingException(env);
        return nullptr;
    }
    jobjectArray result = env->NewObjectArray(2, intArrayClass, nullptr);
    env->DeleteLocalRef(intArrayClass);
    if (result == nullptr) {
        jvm::takePendingException(env);
        return nullptr;
    }
    // One dense array at a time (8 bytes a frame in all: 7.2 MB for a 30-minute song at 2 ms),
    // each freed once the VM has its copy.
    for (jsize i = 0; i < 2; ++i) {
        jintArray part = newIntArray(env, i == 0 ? frames.heights() : frames.times());
        if (part == nullptr) {
            env->DeleteLocalRef(result);
            return nullptr;
        }
        env->SetObjectArrayElement(result, i, part);
        env->DeleteLocalRef(part);
    }
    return result;
}

jobjectArray analyzeFileAt(JNIEnv* env, jstring path, jint level) {
    return guarded("analyzeFile", jobjectArray(nullptr), [&]() -> jobjectArray {
        if (level < 0 || level > 2) {
            engine::logError("native: analysis level %d refused (0 easy, 1 normal, 2 hard)",
                             int(level));
            return nullptr;
        }
        const std::string file = jvm::javaStringToUtf8(env, path);
        const media::FileAnalysis analysis = media::SongAnalyzer::analyzeFile(
            file, media::AnalysisOptions::forLevel(static_cast<media::Level>(level)));
        if (!analysis.ok()) {
            engine::logError("native: analysis of \"%s\" failed: %s", file.c_str(),
                             analysis.error.c_str());
            return nullptr;
        }
        return framesToJava(env, analysis.frames);
    });
}

jobjectArray JNICALL nativeAnalyzeFile(JNIEnv* env, jclass, jstring path) {
    return analyzeFileAt(env, path, 1);
}

jobjectArray JNICALL nativeAnalyzeFileAtLevel(JNIEnv* env, jclass, jstring path, jint level) {
    return analyzeFileAt(env, path, level);
}

jobjectArray analyzePcmAt(JNIEnv* env, jfloatArray samples, jint channels, jint sampleRate,
                          jint level) {
    return guarded("analyzePcm", jobjectArray(nullptr), [&]() -> jobjectArray {
        if (level < 0 || level > 2) {
            engine::logError("native: analysis level %d refused (0 easy, 1 normal, 2 hard)",
                             int(level));
            return nullptr;
        }
        if (samples == nullptr || channels < 1 || channels > kMaxChannels ||
            sampleRate < kMinRate || sampleRate > kMaxRate) {
            engine::logError("native: analyzePcm of %d channels at %d Hz refused", int(channels),
                             int(sampleRate));
            return nullptr;
        }
        media::PcmBuffer pcm;
        pcm.channels = channels;
        pcm.sampleRate = sampleRate;
        const jsize n = env->GetArrayLength(samples);
        pcm.samples.resize(static_cast<size_t>(n - n % channels));
        env->GetFloatArrayRegion(samples, 0, jsize(pcm.samples.size()), pcm.samples.data());
        for (float& s : pcm.samples) {
            if (!std::isfinite(s)) {
                s = 0.0f; // a broken decoder's NaN must not poison the whole onset function
            }
        }
        // The rate the file analysis works at: about a quarter of a usual device rate.
        pcm = media::toMono(pcm);
        const int factor = sampleRate >= 32000 ? 4 : sampleRate >= 16000 ? 2 : 1;
        pcm = media::decimate(pcm, factor);
        const media::AnalysisFrames frames = media::SongAnalyzer::analyze(
            pcm, media::AnalysisOptions::forLevel(static_cast<media::Level>(level)));
        if (frames.count() <= 0) {
            engine::logError("native: analyzePcm: too short to analyse");
            return nullptr;
        }
        return framesToJava(env, frames);
    });
}

jobjectArray JNICALL nativeAnalyzePcm(JNIEnv* env, jclass, jfloatArray samples, jint channels,
                                      jint sampleRate) {
    return analyzePcmAt(env, samples, channels, sampleRate, 1);
}

jobjectArray JNICALL nativeAnalyzePcmAtLevel(JNIEnv* env, jclass, jfloatArray samples,
                                             jint channels, jint sampleRate, jint level) {
    return analyzePcmAt(env, samples, channels, sampleRate, level);
}

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("start"), const_cast<char*>("(IILjava/lang/String;Ljava/lang/String;)Z"),
     reinterpret_cast<void*>(&nativeStart)},
    {const_cast<char*>("frame"), const_cast<char*>("(D)Z"), reinterpret_cast<void*>(&nativeFrame)},
    {const_cast<char*>("surfaceCreated"), const_cast<char*>("(II)Z"),
     reinterpret_cast<void*>(&nativeSurfaceCreated)},
    {const_cast<char*>("touchesBegan"), const_cast<char*>("([I[F[FJ)V"),
     reinterpret_cast<void*>(&nativeTouchesBegan)},
    {const_cast<char*>("touchesMoved"), const_cast<char*>("([I[F[FJ)V"),
     reinterpret_cast<void*>(&nativeTouchesMoved)},
    {const_cast<char*>("touchesEnded"), const_cast<char*>("([I[F[FJ)V"),
     reinterpret_cast<void*>(&nativeTouchesEnded)},
    {const_cast<char*>("touchesCancelled"), const_cast<char*>("([I[F[FJ)V"),
     reinterpret_cast<void*>(&nativeTouchesCancelled)},
    {const_cast<char*>("backKey"), const_cast<char*>("(J)V"),
     reinterpret_cast<void*>(&nativeBackKey)},
    {const_cast<char*>("keyDown"), const_cast<char*>("(IJ)V"),
     reinterpret_cast<void*>(&nativeKeyDown)},
    {const_cast<char*>("keyUp"), const_cast<char*>("(IJ)V"), reinterpret_cast<void*>(&nativeKeyUp)},
    {const_cast<char*>("textInput"), const_cast<char*>("(Ljava/lang/String;J)V"),
     reinterpret_cast<void*>(&nativeTextInput)},
    {const_cast<char*>("audioStart"), const_cast<char*>("(I)Z"),
     reinterpret_cast<void*>(&nativeAudioStart)},
    {const_cast<char*>("audioStop"), const_cast<char*>("()V"),
     reinterpret_cast<void*>(&nativeAudioStop)},
    {const_cast<char*>("audioPull"), const_cast<char*>("([FIJJ)I"),
     reinterpret_cast<void*>(&nativeAudioPull)},
    {const_cast<char*>("songPosition"), const_cast<char*>("()D"),
     reinterpret_cast<void*>(&nativeSongPosition)},
    {const_cast<char*>("enterBackground"), const_cast<char*>("()V"),
     reinterpret_cast<void*>(&nativeEnterBackground)},
    {const_cast<char*>("enterForeground"), const_cast<char*>("()V"),
     reinterpret_cast<void*>(&nativeEnterForeground)},
    {const_cast<char*>("resize"), const_cast<char*>("(II)V"),
     reinterpret_cast<void*>(&nativeResize)},
    {const_cast<char*>("stop"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeStop)},
    {const_cast<char*>("playStatus"), const_cast<char*>("()[I"),
     reinterpret_cast<void*>(&nativePlayStatus)},
    {const_cast<char*>("analyzeFile"), const_cast<char*>("(Ljava/lang/String;)[[I"),
     reinterpret_cast<void*>(&nativeAnalyzeFile)},
    {const_cast<char*>("analyzeFileAtLevel"), const_cast<char*>("(Ljava/lang/String;I)[[I"),
     reinterpret_cast<void*>(&nativeAnalyzeFileAtLevel)},
    {const_cast<char*>("analyzePcm"), const_cast<char*>("([FII)[[I"),
     reinterpret_cast<void*>(&nativeAnalyzePcm)},
    {const_cast<char*>("analyzePcmAtLevel"), const_cast<char*>("([FIII)[[I"),
     reinterpret_cast<void*>(&nativeAnalyzePcmAtLevel)},
};

// The loader of `cls` as a new local reference; null for the bootstrap loader or on failure.
jobject classLoaderOf(JNIEnv* env, jclass cls) {
    jclass classClass = env->GetObjectClass(cls);
    jmethodID getClassLoader =
        env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    env->DeleteLocalRef(classClass);
    if (getClassLoader == nullptr) {
        jvm::takePendingException(env);
        return nullptr;
    }
    jobject loader = env->CallObjectMethod(cls, getClassLoader);
    if (jvm::takePendingException(env)) {
        return nullptr;
    }
    return loader;
}

} // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
#if defined(__ANDROID__)
    engine::setLogSink([](engine::LogLevel level, std::string_view line) {
        static constexpr int kPriority[] = {ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, ANDROID_LOG_WARN,
                                            ANDROID_LOG_ERROR};
        const std::string text(line);
        __android_log_write(kPriority[int(level)], "fallbeat", text.c_str());
    });
#endif
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        engine::logError("native: the VM offers no JNI 1.6");
        return JNI_ERR;
    }
    // Called from System.loadLibrary: FindClass uses the loader of the class that loads us.
    jclass natives = env->FindClass(kNativeClassPath);
    std::string why;
    if (natives == nullptr) {
        jvm::takePendingException(env, &why);
        engine::logError("native: no class %s (%s)", kNativeClassPath, why.c_str());
        return JNI_ERR;
    }
    if (env->RegisterNatives(natives, kNatives, jint(std::size(kNatives))) != JNI_OK) {
        jvm::takePendingException(env, &why);
        engine::logError("native: %s does not declare the natives (%s)", kNativeClassPath,
                         why.c_str());
        env->DeleteLocalRef(natives);
        return JNI_ERR;
    }
    // The application's loader also finds the host activity from threads the VM did not start.
    jobject loader = classLoaderOf(env, natives);
    env->DeleteLocalRef(natives);
    const jint version = guarded("JNI_OnLoad", jint(JNI_ERR), [&] {
        NativeGame::instance().attachHost(nullptr);
        delete backend();
        backend() = new jvm::JvmHostBackend(vm, loader);
        NativeGame::instance().attachHost(backend());
        return jint(JNI_VERSION_1_6);
    });
    if (loader != nullptr) {
        env->DeleteLocalRef(loader);
    }
    return version;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    NativeGame::instance().attachHost(nullptr);
    delete backend();
    backend() = nullptr;
}
