/*
 * Draws three lines of statistics (draw calls, vertices and a smoothed frame rate) without a font,
 * building each lit glyph cell as a small quad. The quads and their command live in Impl between
 * calls; draw() empties the list, adds the backing panel and the text, and queues everything as
 * one command over the renderer's white texture.
 */
#include "engine/scene/StatsOverlay.h"

#include <cstdio>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// 3 × 5 glyphs, one row per 3 bits (top row first).
struct Glyph {
    char c;
    uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'/', {1, 1, 2, 4, 4}},
    {'D', {6, 5, 5, 5, 6}}, {'V', {5, 5, 5, 5, 2}}, {'F', {7, 4, 6, 4, 4}}, {'S', {7, 4, 7, 1, 7}},
    {'P', {7, 5, 7, 4, 4}}, {'C', {7, 4, 4, 4, 7}}, {'T', {7, 2, 2, 2, 2}}, {'M', {5, 7, 7, 5, 5}},
    {':', {0, 2, 0, 2, 0}}, {' ', {0, 0, 0, 0, 0}},
};

// Null for a character without a glyph, which addText shows as a gap; a new label may need new
// entries in the table.
const Glyph* findGlyph(char c) {
    for (const auto& g : kGlyphs) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

}  // namespace

struct StatsOverlay::Impl {
    std::vector<V3F_C4B_T2F_Quad> quads;
    QuadCommand command;
    // Starts at 60 frames per second and is updated only with positive times, so the division in
    // draw() never meets zero.
    float smoothedDt = 1.f / 60.f;
    void addBlock(float x, float y, float size, const Color4B& color) {
        V3F_C4B_T2F_Quad q;
        q.bl.vertices = Vec3(x, y, 0);
        q.br.vertices = Vec3(x + size, y, 0);
        q.tl.vertices = Vec3(x, y + size, 0);
        q.tr.vertices = Vec3(x + size, y + size, 0);
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = color;
        // All corners sample the middle of the white texture, so the vertex colour alone decides
        // what is seen.
        q.bl.u = q.br.u = q.tl.u = q.tr.u = 0.5f;
        q.bl.v = q.br.v = q.tl.v = q.tr.v = 0.5f;
        quads.push_back(q);
    }
    // x and y are the lower-left corner of the text; row 0 is the glyph's top and lands four cells
    // above y.
    void addText(const char* text, float x, float y, float pixel) {
        for (const char* p = text; *p; ++p) {
            if (const Glyph* g = findGlyph(*p)) {
                for (int row = 0; row < 5; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        // The mask is 4, 2, 1 for the left, middle and right columns, so a row
                        // value of 6 lights the first two.
                        if (g->rows[row] & (4 >> col))
                            addBlock(x + static_cast<float>(col) * pixel, y + static_cast<float>(4 - row) * pixel,
                                     pixel, Color4B(255, 255, 255, 255));
                    }
                }
            }
            // Three cells of glyph and one of spacing, also for characters not found.
            x += 4 * pixel;
        }
    }
};

StatsOverlay::StatsOverlay() : _impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as destroying the owned object requires.
StatsOverlay::~StatsOverlay() = default;

void StatsOverlay::draw(Renderer* renderer, unsigned drawCalls, unsigned vertices, float dt) {
    Texture2D* white = renderer->getWhiteTexture();
    if (!white) return;
    // A running average that damps jumps: from 1/60 s, one frame of 0.1 s gives 0.025 s, shown as
    // 40.0.
    if (dt > 0.f) _impl->smoothedDt = _impl->smoothedDt * 0.9f + dt * 0.1f;
    char lines[3][64];
    std::snprintf(lines[0], sizeof lines[0], "DC: %u", drawCalls);
    std::snprintf(lines[1], sizeof lines[1], "V: %u", vertices);
    std::snprintf(lines[2], sizeof lines[2], "FPS: %.1f", 1.0 / static_cast<double>(_impl->smoothedDt));
    _impl->quads.clear();
    const float pixel = 3.f;
    // Dark backing panel for legibility on any background.
    V3F_C4B_T2F_Quad panel;
    // 120 x 69 units: three lines of 21 each plus a margin of 6.
    float w = 40 * pixel, h = 3 * 7 * pixel + 2 * pixel;
    panel.bl.vertices = Vec3(0, 0, 0);
    panel.br.vertices = Vec3(w, 0, 0);
    panel.tl.vertices = Vec3(0, h, 0);
    panel.tr.vertices = Vec3(w, h, 0);
    panel.bl.colors = panel.br.colors = panel.tl.colors = panel.tr.colors = Color4B(0, 0, 0, 150);
    panel.bl.u = panel.br.u = panel.tl.u = panel.tr.u = 0.5f;
    panel.bl.v = panel.br.v = panel.tl.v = panel.tr.v = 0.5f;
    // Added first so that the glyphs are drawn over it.
    _impl->quads.push_back(panel);
    for (int i = 0; i < 3; ++i)
        _impl->addText(lines[i], 2 * pixel, pixel + static_cast<float>(2 - i) * 7 * pixel, pixel);
    // Comes after the last push_back, which may move the vector's storage and so invalidate the
    // pointer from data().
    _impl->command.init(1e9f, white->getName(),
                        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
                        BlendFunc::ALPHA_NON_PREMULTIPLIED, _impl->quads.data(), _impl->quads.size(), Mat4::IDENTITY);
    renderer->addCommand(&_impl->command);
}

}  // namespace engine
