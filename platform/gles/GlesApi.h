// The OpenGL ES 2.0 entry points the renderer uses, looked up at run time through the context's
// own loader (SDL_GL_GetProcAddress, eglGetProcAddress): nothing links a GL library, so one
// build serves a desktop GL driver, Mesa's EGL and an Android device alike, and a test can
// wrap a single entry point to watch it.
#pragma once

#include <GLES2/gl2.h>

#include <string>

namespace gles {

// X(name): the GL function gl<name>.
#define FALLBEAT_GLES_FUNCTIONS(X)                                                                 \
    X(ActiveTexture)                                                                               \
    X(AttachShader)                                                                                \
    X(BindAttribLocation)                                                                          \
    X(BindBuffer)                                                                                  \
    X(BindFramebuffer)                                                                             \
    X(BindTexture)                                                                                 \
    X(BlendEquation)                                                                               \
    X(BlendFuncSeparate)                                                                           \
    X(BufferData)                                                                                  \
    X(CheckFramebufferStatus)                                                                      \
    X(Clear)                                                                                       \
    X(ClearColor)                                                                                  \
    X(CompileShader)                                                                               \
    X(CreateProgram)                                                                               \
    X(CreateShader)                                                                                \
    X(DeleteBuffers)                                                                               \
    X(DeleteFramebuffers)                                                                          \
    X(DeleteProgram)                                                                               \
    X(DeleteShader)                                                                                \
    X(DeleteTextures)                                                                              \
    X(Disable)                                                                                     \
    X(DisableVertexAttribArray)                                                                    \
    X(DrawElements)                                                                                \
    X(Enable)                                                                                      \
    X(EnableVertexAttribArray)                                                                     \
    X(Finish)                                                                                      \
    X(Flush)                                                                                       \
    X(FramebufferTexture2D)                                                                        \
    X(GenBuffers)                                                                                  \
    X(GenFramebuffers)                                                                             \
    X(GenTextures)                                                                                 \
    X(GetError)                                                                                    \
    X(GetIntegerv)                                                                                 \
    X(GetProgramInfoLog)                                                                           \
    X(GetProgramiv)                                                                                \
    X(GetShaderInfoLog)                                                                            \
    X(GetShaderiv)                                                                                 \
    X(GetString)                                                                                   \
    X(GetUniformLocation)                                                                          \
    X(LinkProgram)                                                                                 \
    X(PixelStorei)                                                                                 \
    X(ReadPixels)                                                                                  \
    X(Scissor)                                                                                     \
    X(ShaderSource)                                                                                \
    X(TexImage2D)                                                                                  \
    X(TexParameteri)                                                                               \
    X(TexSubImage2D)                                                                               \
    X(Uniform1i)                                                                                   \
    X(UniformMatrix4fv)                                                                            \
    X(UseProgram)                                                                                  \
    X(VertexAttribPointer)                                                                         \
    X(Viewport)

// Holds pointers to OpenGL ES 2.0 functions, one member per name in FALLBEAT_GLES_FUNCTIONS, so
// code calls gl.Clear(...) where it would otherwise call glClear(...). The members start null and
// load() fills them, so it must succeed before anything is drawn; version() may be called earlier
// because it tests its pointer. The calls act on whichever context is current on the calling
// thread, as in plain GL. FramebufferTarget keeps a reference to the table, so the table has to
// outlive it.
struct GlesApi {
    using GetProcAddress = void* (*)(const char* name);

// For Clear this gives `decltype(&::glClear) Clear = nullptr;`. The type comes from the
// declaration in gl2.h, so arguments are checked as in a direct call and the signature is not
// written twice. decltype does not evaluate its operand, so naming ::glClear here creates no
// reference for the linker to resolve.
#define FALLBEAT_GLES_MEMBER(name) decltype(&::gl##name) name = nullptr;
    // The same list makes the members here and the lookups in load(), so a function added to it
    // gets both and the two cannot drift apart. A new name must be declared in gl2.h, or the
    // decltype does not compile, and it becomes required: load() fails on a context whose loader
    // returns null for it. The list's order is also the lookup order, which decides the name
    // reported when several are missing.
    FALLBEAT_GLES_FUNCTIONS(FALLBEAT_GLES_MEMBER)
#undef FALLBEAT_GLES_MEMBER

    // Looks every entry point up; false, naming the first missing one in `missing`, when the
    // context lacks one (then the table must not be used).
    bool load(GetProcAddress getProcAddress, std::string* missing = nullptr);
    // "OpenGL ES 3.2 Mesa 22.3.6" and the like, or "" before load().
    std::string version() const;
};

} // namespace gles
