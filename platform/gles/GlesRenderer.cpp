// OpenGL ES 2 implementation of the engine's Renderer.
#include "platform/gles/GlesRenderer.h"

#include "engine/base/Log.h"
#include "engine/core/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace gles {

namespace {

// Draws the engine's triangles with OpenGL ES 2, gathering them into batches so that many draws
// share one GL call. drawTriangles, which fillRect also uses, moves vertices to frame pixels on
// the CPU and appends them to the batch. flush sends the batch when the texture, blend, filter or
// shader choice changes, when 16-bit indices run out, and around clip changes, uploads and the
// frame's end. textureFor uploads textures on first use and keeps their names in the texture's
// cache slot. Draws count only between beginFrame and endFrame, and contextLost drops all GL names
// so that the next frame builds them again.
class TextureEntry;

// Attribute slots, bound before linking so both programs share them.
constexpr GLuint kPosition = 0;
constexpr GLuint kColor = 1;
constexpr GLuint kTexCoord = 2;

// Positions arrive already in frame pixels, so the matrix only has to scale and shift them into
// clip space. Each of the three programs links this shader, and a varying its fragment shader does
// not read is simply unused.
constexpr const char* kVertexShader = R"(
uniform mat4 u_projection;
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    v_texCoord = a_texCoord;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
}
)";

// GLSL ES gives fragment shaders no default float precision, hence the precision line. The
// coordinate is highp because a mediump one may carry only about 10 bits of fraction, too few to
// address single texels in a large texture.
constexpr const char* kTexturedFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying highp vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
    gl_FragColor *= v_color;
}
)";

// Gives the same result as the textured shader when the vertex colour is 1 in every channel,
// without the multiply. drawTriangles checks that condition before the batch may use it.
constexpr const char* kCopyFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying highp vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Has no sampler, so makeResources finds no u_texture location in this program and flush binds no
// texture for it.
constexpr const char* kSolidFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Product of two 0..255 channels rounded to the nearest step, with 255 acting as one: 255 and 128
// give (32640 + 127) / 255 = 128, and 128 and 128 give 16511 / 255 = 64. The largest case, 65152 /
// 255, is still 255, so the cast loses nothing.
uint8_t modulate(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

// Grey level for vertex colours of untextured draws. The cast cuts the fraction off: pure red
// gives 76.245, stored as 76.
uint8_t luma(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>(0.299f * r + 0.587f * g + 0.114f * b);
}

// Luma (Rec. 601) of each texel, slightly darkened, alpha kept: the grey state of widgets.
std::vector<uint8_t> greyPixels(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> grey(pixels.size());
    // Writing the bound as i + 3 keeps the unsigned arithmetic from wrapping on an empty vector
    // and skips an incomplete last texel, whose bytes stay 0.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const float y = 0.299f * pixels[i] + 0.587f * pixels[i + 1] + 0.114f * pixels[i + 2];
        // Pure red has y = 76.245, times 0.8 is 60.996, stored as 60.
        const auto v = static_cast<uint8_t>(std::min(255.0f, y * 0.8f));
        grey[i] = grey[i + 1] = grey[i + 2] = v;
        grey[i + 3] = pixels[i + 3];
    }
    return grey;
}

} // namespace

// Decides whether a draw may use GL_NEAREST. It needs positions in frame pixels, so drawTriangles
// calls it on the transformed vertices and not on the node's own.
bool GlesRenderer::pixelAligned(const std::vector<GpuVertex>& vertices, float width, float height) {
    // Every vertex at the same whole-pixel offset from its texel: a translation by whole
    // pixels, no scale, no rotation. A 1/512 texel slack: the filters agree within it.
    constexpr float kSlack = 1.0f / 512.0f;
    if (vertices.empty()) {
        return false;
    }
    // With a 64 pixel wide texture, x = 10 at u = 0 and x = 74 at u = 1 both give an offset of 10,
    // so the draw passes. Drawn twice as wide, the second vertex is at 138 and gives 74, so it
    // fails. A start at 10.5 fails the whole-pixel test just below.
    const float ox = vertices[0].x - vertices[0].u * width;
    const float oy = vertices[0].y - vertices[0].v * height;
    if (std::fabs(ox - std::round(ox)) > kSlack || std::fabs(oy - std::round(oy)) > kSlack) {
        return false;
    }
    for (const GpuVertex& v : vertices) {
        if (std::fabs(v.x - v.u * width - ox) > kSlack ||
            std::fabs(v.y - v.v * height - oy) > kSlack) {
            return false;
        }
    }
    return true;
}

// Owned jointly by the renderer and its texture entries, so an entry that outlives the renderer
// can still read `alive` here. The pointers in `entries` own nothing: each entry adds itself when
// constructed and removes itself when destroyed.
struct GlesRenderer::Shared {
    const GlesApi* gl = nullptr;
    bool alive = true;       // false once the renderer is gone
    unsigned generation = 0; // the context the names belong to; bumped by contextLost
    std::unordered_set<TextureEntry*> entries;
    // Names of textures destroyed between frames, deleted at the next frame (in the context).
    std::vector<GLuint> pendingDeletes;
};

namespace {

// The uploaded copies of one Texture2D, kept in the texture's renderer cache slot.
class TextureEntry : public engine::Texture2D::RendererCache {
public:
    explicit TextureEntry(std::shared_ptr<GlesRenderer::Shared> shared)
        : m_shared(std::move(shared)), m_generation(m_shared->generation) {
        m_shared->entries.insert(this);
    }
    // Makes no GL call. Waiting for the next frame also keeps the name valid for triangles already
    // gathered with it in the current batch.
    ~TextureEntry() override {
        // The texture went: its names go at the next frame, unless they died with a context.
        if (m_shared->alive && m_generation == m_shared->generation) {
            for (GLuint name : {texture, grey}) {
                if (name != 0) {
                    m_shared->pendingDeletes.push_back(name);
                }
            }
        }
        m_shared->entries.erase(this);
    }
    const GlesRenderer::Shared* shared() const { return m_shared.get(); }
    // Forgets the names (the context that held them is gone).
    void forget() {
        // A zero name is what makes textureFor upload again, whatever revision is still recorded.
        texture = grey = 0;
        bytes = greyBytes = 0;
        width = height = greyWidth = greyHeight = 0;
        m_generation = m_shared->generation;
    }
    // Deletes the names in the current context.
    void release(const GlesApi& gl) {
        // Needs the context that owns the names to be current. Zeroing them afterwards leaves the
        // entry usable as an empty one, since its Texture2D may live longer than the renderer.
        for (GLuint name : {texture, grey}) {
            if (name != 0) {
                gl.DeleteTextures(1, &name);
            }
        }
        texture = grey = 0;
        bytes = greyBytes = 0;
        width = height = greyWidth = greyHeight = 0;
    }

    GLuint texture = 0;
    GLuint grey = 0;
    unsigned revision = 0;
    unsigned greyRevision = 0;
    int width = 0; // of the storage of `texture` and of `grey`
    int height = 0;
    int greyWidth = 0;
    int greyHeight = 0;
    std::size_t bytes = 0;
    std::size_t greyBytes = 0;
    bool opaque = false; // every texel's alpha is 255 (the grey copy keeps the alpha)

private:
    // Keeps the shared state alive for the destructor, even when the renderer went first.
    std::shared_ptr<GlesRenderer::Shared> m_shared;
    unsigned m_generation;
};

// Returns 0 after logging the reason, and leaves no shader object behind in that case. The caller
// owns a name that is not 0.
GLuint compile(const GlesApi& gl, GLenum kind, const char* source) {
    GLuint shader = gl.CreateShader(kind);
    if (shader == 0) {
        engine::logError("GlesRenderer: cannot create a shader");
        return 0;
    }
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char text[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof text, nullptr, text);
        engine::logError("GlesRenderer: a shader does not compile: %s", text);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns 0 if either shader or the link fails. Both shaders are compiled even when the first
// fails, so one run logs the errors of both, and whichever succeeded is still deleted below.
GLuint link(const GlesApi& gl, const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = compile(gl, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = gl.CreateProgram();
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        gl.BindAttribLocation(program, kPosition, "a_position");
        gl.BindAttribLocation(program, kColor, "a_color");
        gl.BindAttribLocation(program, kTexCoord, "a_texCoord");
        gl.LinkProgram(program);
        GLint ok = GL_FALSE;
        gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char text[1024] = {};
            gl.GetProgramInfoLog(program, sizeof text, nullptr, text);
            engine::logError("GlesRenderer: the program does not link: %s", text);
            gl.DeleteProgram(program);
            program = 0;
        }
    }
    // Attached shaders live on with the program; these names are no longer needed.
    if (vertex != 0) {
        gl.DeleteShader(vertex);
    }
    if (fragment != 0) {
        gl.DeleteShader(fragment);
    }
    return program;
}

// Sets the complete blend state each time, so a batch does not depend on what the one before it
// left behind.
void setBlend(const GlesApi& gl, GlesRenderer::Blend mode) {
    if (mode == GlesRenderer::Blend::Replace) {
        gl.Disable(GL_BLEND);
        return;
    }
    gl.Enable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    if (mode == GlesRenderer::Blend::Additive) {
        // Colour is source x alpha + destination, and the frame's own alpha stays as it was. A
        // channel of 200 at half alpha over 100 gives 200.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else {
        // Colour is mixed by the source alpha: 200 at half alpha over 100 gives 150. Alpha has its
        // own source factor of one, since GL_SRC_ALPHA would multiply the alpha by itself.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

} // namespace

GlesRenderer::GlesRenderer(const GlesApi& gl, Target target)
    : m_gl(gl), m_target(target), m_shared(std::make_shared<Shared>()) {
    m_shared->gl = &gl;
}

GlesRenderer::~GlesRenderer() {
    // The entries belong to their textures and stay in place; only their GL names are deleted
    // here, while the context is still current.
    for (TextureEntry* entry : m_shared->entries) {
        entry->release(m_gl);
    }
    for (GLuint name : m_shared->pendingDeletes) {
        m_gl.DeleteTextures(1, &name);
    }
    m_shared->pendingDeletes.clear();
    for (const Program& p : m_programs) {
        if (p.id != 0) {
            m_gl.DeleteProgram(p.id);
        }
    }
    if (m_buffers[0] != 0) {
        m_gl.DeleteBuffers(2, m_buffers);
    }
    // Entries destroyed from now on see this and queue no names, as no further frame of this
    // renderer would delete them.
    m_shared->alive = false;
}

// Either all three programs exist afterwards or none does, which lets isReady test just the first
// one.
bool GlesRenderer::makeResources() {
    // Set before the attempt, so a failure is not repeated and logged again every frame.
    // contextLost clears it to allow a new try.
    m_resourcesTried = true;
    const char* const fragments[kPrograms] = {kTexturedFragmentShader, kCopyFragmentShader,
                                              kSolidFragmentShader};
    bool ok = true;
    for (int i = 0; i < kPrograms; ++i) {
        m_programs[i].id = link(m_gl, kVertexShader, fragments[i]);
        // link runs before the check in every round, so each program's failure is logged and not
        // just the first.
        ok = ok && m_programs[i].id != 0;
    }
    if (!ok) {
        engine::logError("GlesRenderer: no shaders in this context (%s): nothing will be drawn",
                         m_gl.version().c_str());
        for (Program& p : m_programs) {
            if (p.id != 0) {
                m_gl.DeleteProgram(p.id);
            }
            p = {};
        }
        return false;
    }
    for (Program& p : m_programs) {
        p.projection = m_gl.GetUniformLocation(p.id, "u_projection");
        const GLint sampler = m_gl.GetUniformLocation(p.id, "u_texture");
        if (sampler >= 0) {
            // glUniform1i writes to the program in use, so the program must be selected first.
            // Sampler 0 matches the GL_TEXTURE0 unit that flush binds to.
            m_gl.UseProgram(p.id);
            m_gl.Uniform1i(sampler, 0);
        }
    }
    m_gl.GenBuffers(2, m_buffers);
    return true;
}

bool GlesRenderer::isReady() {
    if (!m_resourcesTried) {
        makeResources();
    }
    return m_programs[0].id != 0;
}

// Zero or negative sizes are stored as 0, which makes beginFrame take the size from its FrameInfo.
void GlesRenderer::setOutputSize(int width, int height) {
    m_outputWidth = std::max(0, width);
    m_outputHeight = std::max(0, height);
}

void GlesRenderer::contextLost() {
    // Everything below named objects of the dead context: drop the names, delete nothing.
    ++m_shared->generation;
    // Entries stay registered and attached to their textures; they are merely emptied, and the
    // next draw of each fills it again.
    for (TextureEntry* entry : m_shared->entries) {
        entry->forget();
    }
    m_shared->pendingDeletes.clear();
    m_filters.clear();
    for (Program& p : m_programs) {
        p = {};
    }
    m_buffers[0] = m_buffers[1] = 0;
    m_resourcesTried = false;
    m_vertices.clear();
    m_indices.clear();
    // Draws in the rest of an interrupted frame are dropped, because the programs and buffers they
    // need no longer exist.
    m_inFrame = false;
}

void GlesRenderer::beginFrame(const engine::FrameInfo& frame) {
    if (m_outputWidth <= 0 || m_outputHeight <= 0) {
        m_outputWidth = static_cast<int>(std::lround(frame.frameSize.width));
        m_outputHeight = static_cast<int>(std::lround(frame.frameSize.height));
    }
    // Without a view, design space is drawn 1:1 into the output.
    m_pixels.begin(frame, static_cast<float>(m_outputWidth), static_cast<float>(m_outputHeight));
    // The clips in m_pixels start before isReady is asked, so pushClip and popClip stay balanced
    // even in a frame that cannot draw.
    m_drawCalls = 0;
    m_vertices.clear();
    m_indices.clear();
    m_inFrame = isReady();
    if (!m_inFrame) {
        return;
    }
    // Safe point for deleting: the old batch was cleared above, so nothing gathered still uses
    // these names. The recorded filter goes along with its texture.
    for (GLuint name : m_shared->pendingDeletes) {
        m_gl.DeleteTextures(1, &name);
        m_filters.erase(name);
    }
    m_shared->pendingDeletes.clear();
    m_gl.Viewport(0, 0, m_outputWidth, m_outputHeight);
    // glClear obeys the scissor rectangle. A clip left on would keep the borders outside it from
    // being cleared.
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ClearColor(m_clearColor.r / 255.0f, m_clearColor.g / 255.0f, m_clearColor.b / 255.0f,
                    m_clearColor.a / 255.0f);
    m_gl.Clear(GL_COLOR_BUFFER_BIT);
    applyClip();
}

void GlesRenderer::applyClip() {
    if (!m_inFrame) {
        return;
    }
    // Whole pixels, rounded as SDL rounds its clip rectangles.
    const engine::FramePixels::PixelRect& c = m_pixels.clip();
    // The edges are rounded and the size is their difference, so clips that share an edge meet
    // without a gap or overlap. Edges at 10.4 and 20.6 become 10 and 21, a width of 11, where
    // rounding the width of 10.2 would give 10.
    const int x = static_cast<int>(std::lround(c.x0));
    const int y = static_cast<int>(std::lround(c.y0));
    const int w = std::max(0, static_cast<int>(std::lround(c.x1)) - x);
    const int h = std::max(0, static_cast<int>(std::lround(c.y1)) - y);
    m_gl.Enable(GL_SCISSOR_TEST);
    if (m_target == Target::Window) {
        // GL counts scissor rows from the bottom in a window. With an output 600 high, a clip at y
        // = 10 that is 50 high starts at 600 - 10 - 50 = 540.
        m_gl.Scissor(x, m_outputHeight - y - h, w, h);
    } else {
        m_gl.Scissor(x, y, w, h);
    }
}

void GlesRenderer::pushClip(const engine::Rect& rectInDesign) {
    if (!m_pixels.begun()) {
        engine::log("GlesRenderer: pushClip outside a frame");
        return;
    }
    // Triangles gathered so far belong to the old clip, so they must be drawn before the scissor
    // changes. This is also why the clip is not among the batch conditions in drawTriangles.
    flush();
    m_pixels.pushClip(rectInDesign);
    applyClip();
}

void GlesRenderer::popClip() {
    if (!m_pixels.popClip()) {
        engine::log("GlesRenderer: popClip without a matching pushClip");
        return;
    }
    // The clip is already popped in m_pixels, but GL still has the old scissor until applyClip, so
    // the pending triangles are drawn under the clip they were made for.
    flush();
    applyClip();
}

void GlesRenderer::endFrame() {
    // Must come before m_inFrame is cleared, because flush throws the batch away outside a frame.
    flush();
    if (m_inFrame) {
        m_gl.Disable(GL_SCISSOR_TEST);
        m_gl.Flush();
    }
    m_inFrame = false;
}

GLuint GlesRenderer::textureFor(const engine::Texture2D& texture, bool grey, bool& opaque) {
    // The cache slot is the renderer's to fill, also through a const texture.
    auto& mutableTexture = const_cast<engine::Texture2D&>(texture);
    auto* entry = dynamic_cast<TextureEntry*>(texture.getRendererCache());
    // The slot may hold another renderer's cache, which the cast or this comparison detects.
    // Comparing addresses is enough, since an entry keeps its Shared alive and the address cannot
    // be reused meanwhile.
    if (entry == nullptr || entry->shared() != m_shared.get()) {
        auto fresh = std::make_unique<TextureEntry>(m_shared);
        entry = fresh.get();
        mutableTexture.setRendererCache(std::move(fresh));
    }
    // The plain and the grey copy have separate names, revisions and sizes, and each is uploaded
    // only when a draw first asks for it.
    GLuint& name = grey ? entry->grey : entry->texture;
    unsigned& revision = grey ? entry->greyRevision : entry->revision;
    if (name != 0 && revision == texture.getRevision()) {
        opaque = entry->opaque;
        return name;
    }
    const int w = texture.getWidth();
    const int h = texture.getHeight();
    const std::vector<uint8_t>& pixels = texture.getPixels();
    // GL would read w x h x 4 bytes whatever the vector holds, so a short one is refused. This
    // comes before a name is generated, and the caller drops the draw on 0.
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h * 4) {
        return 0;
    }
    // Draws gathered so far show the texture as it was.
    flush();
    std::vector<uint8_t> converted;
    const uint8_t* data = pixels.data();
    if (grey) {
        converted = greyPixels(pixels);
        data = converted.data();
    }
    const bool fresh = name == 0;
    if (fresh) {
        m_gl.GenTextures(1, &name);
    }
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, name);
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::size_t& bytes = grey ? entry->greyBytes : entry->bytes;
    int& storedWidth = grey ? entry->greyWidth : entry->width;
    int& storedHeight = grey ? entry->greyHeight : entry->height;
    // New storage is needed only for a new name or a new size. Otherwise the texels are replaced
    // in place, and the filter that flush last set still matches m_filters.
    if (fresh || storedWidth != w || storedHeight != h) {
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Core ES 2 samples a texture whose sides are not powers of two as black unless it is
        // clamped and uses no mipmap filter.
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_filters[name] = GL_LINEAR;
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        bytes = static_cast<size_t>(w) * h * 4;
        storedWidth = w;
        storedHeight = h;
    } else {
        m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
    revision = texture.getRevision();
    ++m_uploads;
    bool allOpaque = true;
    // Starts at the first alpha byte and stops at the first one below 255. It reads the original
    // pixels for both copies, since greyPixels keeps alpha.
    for (size_t i = 3; i < pixels.size() && allOpaque; i += 4) {
        allOpaque = pixels[i] == 255;
    }
    entry->opaque = allOpaque;
    opaque = allOpaque;
    // Has to be the last step: `pixels` refers to the texture's own vector, and for the plain copy
    // `data` points into it.
    if (m_releasePixels) {
        // The GPU has it now; a texture made from a file loads it again when it is needed.
        mutableTexture.releasePixels();
    }
    return name;
}

void GlesRenderer::drawTriangles(const engine::Texture2D* texture,
                                 std::span<const engine::Vertex> vertices,
                                 std::span<const uint16_t> indices,
                                 const engine::AffineTransform& nodeToDesign,
                                 const engine::DrawState& state) {
    // With a tint alpha of 0 neither blend mode changes the frame, so the draw, and a possible
    // upload, can be skipped.
    if (!m_inFrame || vertices.empty() || indices.size() < 3 || state.tint.a == 0) {
        return;
    }
    // Leftover indices that make no full triangle are ignored: 7 indices draw 2 triangles from the
    // first 6.
    const size_t indexCount = indices.size() - indices.size() % 3;
    // All used indices are checked before anything joins the batch. Once shifted by the batch's
    // base, a bad one would point at another draw's vertices or past the buffer.
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertices.size()) {
            engine::log("GlesRenderer: triangle index %d out of %zu vertices", int(indices[i]),
                        vertices.size());
            return;
        }
    }
    if (vertices.size() > 0xFFFF) {
        engine::log("GlesRenderer: %zu vertices in one draw, more than 16-bit indices reach",
                    vertices.size());
        return;
    }
    GLuint name = 0;
    bool opaque = true;
    if (texture != nullptr) {
        name = textureFor(*texture, state.grey, opaque);
        if (name == 0) {
            return;
        }
    }
    // An opaque draw in the alpha mode replaces what is under it: drawn without blending,
    // which gives the same pixels (source x 1 + destination x 0) for less work per pixel.
    opaque = opaque && state.blend == engine::BlendMode::Alpha && state.tint.a == 255;
    for (size_t i = 0; i < vertices.size() && opaque; ++i) {
        opaque = vertices[i].color.a == 255;
    }
    const Blend blend = opaque                                       ? Blend::Replace
                        : state.blend == engine::BlendMode::Additive ? Blend::Additive
                                                                     : Blend::Alpha;
    // The vertices go to a scratch list first, because the filter and shader choices below depend
    // on their final positions and colours, and those choices decide whether the current batch can
    // take them.
    m_scratch.clear();
    for (const engine::Vertex& v : vertices) {
        const engine::Vec2 p = nodeToDesign.apply(v.position);
        engine::Color4B c = v.color;
        // A textured draw gets its grey from the texture's grey copy; without a texture the vertex
        // colour is turned grey here. This happens before the tint, so a coloured tint still
        // shows.
        if (state.grey && texture == nullptr) {
            c.r = c.g = c.b = luma(c.r, c.g, c.b);
        }
        m_scratch.push_back({m_pixels.x(p.x), m_pixels.y(p.y), modulate(c.r, state.tint.r),
                             modulate(c.g, state.tint.g), modulate(c.b, state.tint.b),
                             modulate(c.a, state.tint.a), v.uv.x, v.uv.y});
    }
    // Texels laid 1:1 on whole pixels sample the same colour with either filter: such draws
    // (most of every screen) take the cheaper nearest one.
    const bool nearest =
        texture != nullptr && pixelAligned(m_scratch, static_cast<float>(texture->getWidth()),
                                           static_cast<float>(texture->getHeight()));
    // White opaque vertices leave the texture as it is: the shader need not multiply.
    bool white = texture != nullptr;
    for (size_t i = 0; i < m_scratch.size() && white; ++i) {
        const GpuVertex& v = m_scratch[i];
        // The AND of the four bytes is 255 only when every one is 255; a single 254 clears a bit.
        white = (v.r & v.g & v.b & v.a) == 255;
    }
    // A batch has one set of GL state, so a difference in any of these ends it. The size limit
    // keeps the batch's highest index at 65534, within uint16_t.
    if (name != m_batchTexture || blend != m_batchBlend || nearest != m_batchNearest ||
        white != m_batchWhite || m_vertices.size() + vertices.size() > 0xFFFF) {
        // Must run before the m_batch fields change, as it draws the old triangles with them. On
        // an empty batch it makes no draw call.
        flush();
        m_batchTexture = name;
        m_batchBlend = blend;
        m_batchNearest = nearest;
        m_batchWhite = white;
    }
    const auto base = static_cast<uint16_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), m_scratch.begin(), m_scratch.end());
    for (size_t i = 0; i < indexCount; ++i) {
        // The draw's indices start at 0, so they are moved past the vertices already gathered:
        // after 4 vertices, 0, 1, 2 become 4, 5, 6.
        m_indices.push_back(static_cast<uint16_t>(base + indices[i]));
    }
}

void GlesRenderer::fillRect(const engine::Rect& rectInNode,
                            const engine::AffineTransform& nodeToDesign,
                            const engine::Color4B& color) {
    if (color.a == 0 || rectInNode.size.width <= 0 || rectInNode.size.height <= 0) {
        return;
    }
    const engine::Vec2 uv{0, 0};
    const engine::Vertex quad[4] = {
        {{rectInNode.getMinX(), rectInNode.getMinY()}, uv, color},
        {{rectInNode.getMaxX(), rectInNode.getMinY()}, uv, color},
        {{rectInNode.getMaxX(), rectInNode.getMaxY()}, uv, color},
        {{rectInNode.getMinX(), rectInNode.getMaxY()}, uv, color},
    };
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(nullptr, quad, indices, nodeToDesign, engine::DrawState{});
}

void GlesRenderer::flush() {
    // Clearing both lists here too keeps leftover geometry from reaching a later frame.
    if (m_indices.empty() || !m_inFrame) {
        m_vertices.clear();
        m_indices.clear();
        return;
    }
    const bool textured = m_batchTexture != 0;
    const Program& program = m_programs[!textured ? kSolid : m_batchWhite ? kCopy : kTextured];
    m_gl.UseProgram(program.id);
    // Pixels to clip space as SDL does it: a window's framebuffer has GL's origin at the
    // bottom, so y is flipped; a framebuffer object is drawn top row first.
    const float w = static_cast<float>(m_outputWidth);
    const float h = static_cast<float>(m_outputHeight);
    const bool flip = m_target == Target::Window;
    // Column-major: x' = 2x/w - 1, y' = +-(2y/h - 1).
    const float sy = (flip ? -2.0f : 2.0f) / h;
    const float ty = flip ? 1.0f : -1.0f;
    // For an 800 x 600 window, x = 800 gives 2 - 1 = 1, y = 0 gives 1 (the top) and y = 600 gives
    // -2 + 1 = -1. In a framebuffer object y = 0 gives -1, which is GL's row 0.
    const GLfloat projection[16] = {2.0f / w, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0, 0, -1.0f, ty, 0, 1.0f};
    m_gl.UniformMatrix4fv(program.projection, 1, GL_FALSE, projection);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(GpuVertex)),
                    m_vertices.data(), GL_STREAM_DRAW);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint16_t)), m_indices.data(),
                    GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    m_gl.EnableVertexAttribArray(kPosition);
    // The last argument is an offset into the bound array buffer, so the buffer must be bound
    // first.
    m_gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    m_gl.EnableVertexAttribArray(kColor);
    // GL_TRUE maps the bytes 0..255 to 0..1 for the shader.
    m_gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
    if (textured) {
        m_gl.EnableVertexAttribArray(kTexCoord);
        m_gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
        m_gl.ActiveTexture(GL_TEXTURE0);
        m_gl.BindTexture(GL_TEXTURE_2D, m_batchTexture);
        const GLint filter = m_batchNearest ? GL_NEAREST : GL_LINEAR;
        // The filter belongs to the texture object, so it is changed only when this batch wants
        // the other one. The texture must be bound before it is set.
        GLint& current = m_filters[m_batchTexture];
        if (current != filter) {
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            current = filter;
        }
    } else {
        m_gl.DisableVertexAttribArray(kTexCoord);
    }
    setBlend(m_gl, m_batchBlend);
    m_gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT,
                      nullptr);
    ++m_drawCalls;
    m_vertices.clear();
    m_indices.clear();
}

// Reads the framebuffer that is bound now. Triangles still in the batch are not in it, so call
// this after endFrame.
std::vector<uint8_t> GlesRenderer::readPixels() const {
    const int w = m_outputWidth;
    const int h = m_outputHeight;
    if (w <= 0 || h <= 0) {
        return {};
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    m_gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (m_target == Target::Window) {
        // GL reads bottom row first; a window shows the top first.
        const size_t row = static_cast<size_t>(w) * 4;
        std::vector<uint8_t> swap(row);
        // Stops at the middle: with 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = pixels.data() + static_cast<size_t>(y) * row;
            uint8_t* b = pixels.data() + static_cast<size_t>(h - 1 - y) * row;
            std::copy(a, a + row, swap.data());
            std::copy(b, b + row, a);
            std::copy(swap.data(), swap.data() + row, b);
        }
    }
    return pixels;
}

std::size_t GlesRenderer::getTextureBytes() const {
    std::size_t total = 0;
    // Names waiting in pendingDeletes no longer belong to an entry, so they are not part of the
    // sum.
    for (const TextureEntry* entry : m_shared->entries) {
        total += entry->bytes + entry->greyBytes;
    }
    return total;
}

std::size_t GlesRenderer::getTextureCount() const {
    std::size_t count = 0;
    for (const TextureEntry* entry : m_shared->entries) {
        // One Texture2D counts twice when both its plain and its grey copy are uploaded.
        count += (entry->texture != 0 ? 1 : 0) + (entry->grey != 0 ? 1 : 0);
    }
    return count;
}

} // namespace gles
