/*
 * Keeps a copy of the current program, the texture on unit 0, the blend mode and the enabled
 * attributes, and skips GL calls that would repeat them. The copy holds only while such changes go
 * through these functions; after code that touches GL directly, invalidate() marks it unknown.
 */
#include "engine/internal/GLState.h"

#include "engine/internal/GL.h"

namespace engine::glstate {

namespace {
// All ones means unknown, so even a first bind of 0 reaches GL.
uint32_t g_program = 0xffffffffu;
uint32_t g_texture = 0xffffffffu;
BlendFunc g_blend{0xffffffffu, 0xffffffffu};
bool g_blendEnabled = false;
bool g_blendKnown = false;
uint32_t g_attribs = 0;
bool g_attribsKnown = false;
}  // namespace

void useProgram(uint32_t program) {
    if (program == g_program) return;
    g_program = program;
    glUseProgram(program);
}

void bindTexture2D(uint32_t texture) {
    if (texture == g_texture) return;
    g_texture = texture;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Not remembered. Returning to unit 0 matters because bindTexture2D may return before its own
// glActiveTexture.
void bindSecondTexture2D(uint32_t texture) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

void deleteTexture(uint32_t texture) {
    // GL may reuse the name, and a stale match would skip that bind.
    if (texture == g_texture) g_texture = 0xffffffffu;
}

void blendFunc(const BlendFunc& blend) {
    // ONE, ZERO overwrites the target, the same as no blending.
    bool enable = !(blend.src == GL_ONE && blend.dst == GL_ZERO);
    if (!g_blendKnown || enable != g_blendEnabled) {
        if (enable) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        g_blendEnabled = enable;
    }
    if (enable && (!g_blendKnown || blend != g_blend)) {
        glBlendFunc(blend.src, blend.dst);
        g_blend = blend;
    }
    g_blendKnown = true;
}

void enableVertexAttribs(uint32_t mask) {
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t bit = 1u << i;
        bool want = (mask & bit) != 0;
        bool have = (g_attribs & bit) != 0;
        if (!g_attribsKnown || want != have) {
            if (want) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }
    g_attribs = mask;
    g_attribsKnown = true;
}

void invalidate() {
    g_program = 0xffffffffu;
    g_texture = 0xffffffffu;
    g_blendKnown = false;
    g_attribsKnown = false;
}

}  // namespace engine::glstate
