// SDL2 implementation of the engine's Renderer.
#include "platform/desktop/render/SdlRenderer.h"

#include "engine/base/Log.h"
#include "engine/core/render/Texture2D.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace desktop {

namespace {

class TextureEntry;

} // namespace

struct SdlRenderer::Context {
    SDL_Renderer* renderer = nullptr; // null once the SdlRenderer is gone
    std::unordered_set<TextureEntry*> entries;
};

namespace {

// The uploaded copies of one Texture2D, kept in the texture's renderer cache slot.
class TextureEntry : public engine::Texture2D::RendererCache {
public:
    explicit TextureEntry(std::shared_ptr<SdlRenderer::Context> context)
        : m_context(std::move(context)) {
        m_context->entries.insert(this);
    }
    ~TextureEntry() override {
        release();
        m_context->entries.erase(this);
    }
    void release() {
        if (m_texture != nullptr) {
            SDL_DestroyTexture(m_texture);
        }
        if (m_grey != nullptr) {
            SDL_DestroyTexture(m_grey);
        }
        m_texture = nullptr;
        m_grey = nullptr;
    }
    const SdlRenderer::Context* context() const { return m_context.get(); }

    SDL_Texture* m_texture = nullptr;
    SDL_Texture* m_grey = nullptr;
    unsigned m_revision = 0;
    unsigned m_greyRevision = 0;

private:
    std::shared_ptr<SdlRenderer::Context> m_context;
};

SDL_Texture* upload(SDL_Renderer* renderer, int w, int h, const uint8_t* pixels) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex == nullptr) {
        engine::log("SdlRenderer: cannot create a %dx%d texture: %s", w, h, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
}

uint8_t modulate(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

SDL_BlendMode sdlBlend(engine::BlendMode mode) {
    return mode == engine::BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : m_renderer(renderer), m_context(std::make_shared<Context>()) {
    m_context->renderer = renderer;
}

SdlRenderer::~SdlRenderer() {
    // The SDL textures belong to this renderer: destroy them now; the entries stay in their
    // Texture2D objects, empty, until a renderer replaces them.
    for (TextureEntry* entry : m_context->entries) {
        entry->release();
    }
    m_context->renderer = nullptr;
}

void SdlRenderer::beginFrame(const engine::FrameInfo& frame) {
    // Without a view, design space is drawn 1:1 into whatever the SDL renderer targets.
    int w = 0;
    int h = 0;
    if (frame.designSize.width <= 0 || frame.designSize.height <= 0) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    m_pixels.begin(frame, static_cast<float>(w), static_cast<float>(h));
    m_drawCalls = 0;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, m_clearColor.r, m_clearColor.g, m_clearColor.b,
                           m_clearColor.a);
    SDL_RenderClear(m_renderer);
    applyClip();
}

void SdlRenderer::applyClip() {
    const engine::FramePixels::PixelRect& c = m_pixels.clip();
    SDL_Rect r;
    r.x = static_cast<int>(std::lround(c.x0));
    r.y = static_cast<int>(std::lround(c.y0));
    r.w = std::max(0, static_cast<int>(std::lround(c.x1)) - r.x);
    r.h = std::max(0, static_cast<int>(std::lround(c.y1)) - r.y);
    SDL_RenderSetClipRect(m_renderer, &r);
}

void SdlRenderer::pushClip(const engine::Rect& rectInDesign) {
    if (!m_pixels.pushClip(rectInDesign)) {
        engine::log("SdlRenderer: pushClip outside a frame");
        return;
    }
    applyClip();
}

void SdlRenderer::popClip() {
    if (!m_pixels.popClip()) {
        engine::log("SdlRenderer: popClip without a matching pushClip");
        return;
    }
    applyClip();
}

void SdlRenderer::endFrame() {
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderFlush(m_renderer);
}

SDL_Texture* SdlRenderer::textureFor(const engine::Texture2D& texture, bool grey) {
    // The cache slot is the renderer's to fill, also through a const texture.
    auto& mutableTexture = const_cast<engine::Texture2D&>(texture);
    auto* entry = dynamic_cast<TextureEntry*>(texture.getRendererCache());
    if (entry == nullptr || entry->context() != m_context.get()) {
        auto fresh = std::make_unique<TextureEntry>(m_context);
        entry = fresh.get();
        mutableTexture.setRendererCache(std::move(fresh));
    }
    const int w = texture.getWidth();
    const int h = texture.getHeight();
    const auto& pixels = texture.getPixels();
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h * 4) {
        return nullptr;
    }
    if (!grey) {
        if (entry->m_texture == nullptr || entry->m_revision != texture.getRevision()) {
            if (entry->m_texture != nullptr) {
                SDL_DestroyTexture(entry->m_texture);
            }
            entry->m_texture = upload(m_renderer, w, h, pixels.data());
            entry->m_revision = texture.getRevision();
            ++m_uploads;
        }
        return entry->m_texture;
    }
    if (entry->m_grey == nullptr || entry->m_greyRevision != texture.getRevision()) {
        // Luma (Rec. 601) of each texel, slightly darkened, alpha kept.
        std::vector<uint8_t> greyPixels(pixels.size());
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const float y = 0.299f * pixels[i] + 0.587f * pixels[i + 1] + 0.114f * pixels[i + 2];
            const auto v = static_cast<uint8_t>(std::min(255.0f, y * 0.8f));
            greyPixels[i] = greyPixels[i + 1] = greyPixels[i + 2] = v;
            greyPixels[i + 3] = pixels[i + 3];
        }
        if (entry->m_grey != nullptr) {
            SDL_DestroyTexture(entry->m_grey);
        }
        entry->m_grey = upload(m_renderer, w, h, greyPixels.data());
        entry->m_greyRevision = texture.getRevision();
        ++m_uploads;
    }
    return entry->m_grey;
}

void SdlRenderer::drawTriangles(const engine::Texture2D* texture,
                                std::span<const engine::Vertex> vertices,
                                std::span<const uint16_t> indices,
                                const engine::AffineTransform& nodeToDesign,
                                const engine::DrawState& state) {
    if (vertices.empty() || indices.size() < 3 || state.tint.a == 0) {
        return;
    }
    SDL_Texture* sdlTexture = nullptr;
    if (texture != nullptr) {
        sdlTexture = textureFor(*texture, state.grey);
        if (sdlTexture == nullptr) {
            return;
        }
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(state.blend));
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(state.blend));
    }
    // Scratch buffers kept between calls: no allocation per draw once they have grown.
    std::vector<SDL_Vertex>& out = m_scratchVertices;
    out.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const engine::Vertex& v = vertices[i];
        const engine::Vec2 p = nodeToDesign.apply(v.position);
        engine::Color4B c = v.color;
        if (state.grey && texture == nullptr) {
            const auto y = static_cast<uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
            c.r = c.g = c.b = y;
        }
        out[i].position = {m_pixels.x(p.x), m_pixels.y(p.y)};
        out[i].color = {modulate(c.r, state.tint.r), modulate(c.g, state.tint.g),
                        modulate(c.b, state.tint.b), modulate(c.a, state.tint.a)};
        out[i].tex_coord = {v.uv.x, v.uv.y};
    }
    // Indices outside the vertex list are a caller error: drop the whole batch.
    std::vector<int>& idx = m_scratchIndices;
    idx.assign(indices.begin(), indices.end() - indices.size() % 3);
    for (int i : idx) {
        if (i < 0 || static_cast<size_t>(i) >= out.size()) {
            engine::log("SdlRenderer: triangle index %d out of %zu vertices", i, out.size());
            return;
        }
    }
    if (SDL_RenderGeometry(m_renderer, sdlTexture, out.data(), static_cast<int>(out.size()),
                           idx.data(), static_cast<int>(idx.size())) != 0) {
        engine::log("SdlRenderer: SDL_RenderGeometry failed: %s", SDL_GetError());
        return;
    }
    ++m_drawCalls;
}

void SdlRenderer::fillRect(const engine::Rect& rectInNode,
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
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(nullptr, quad, indices, nodeToDesign, engine::DrawState{});
}

} // namespace desktop
