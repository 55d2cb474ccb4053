#pragma once
// Caches the GL state the engine changes most (program, texture, blend, attributes), so repeated
// binds cost nothing. Code that changes GL state behind its back calls invalidate().

#include <cstdint>

#include "engine/base/Math.h"

namespace engine::glstate {

void useProgram(uint32_t program);
void bindTexture2D(uint32_t texture);
// Binds `texture` on unit 1 (u_texture1 of the layered programs), leaving unit 0 the active one. Not
// cached: only the layered draws use that unit.
void bindSecondTexture2D(uint32_t texture);
// Forgets a deleted texture so a new one with the same name is bound again.
void deleteTexture(uint32_t texture);
void blendFunc(const BlendFunc& blend);
// Bit 0 position, bit 1 colour, bit 2 texture coordinates.
void enableVertexAttribs(uint32_t mask);
void invalidate();

constexpr uint32_t VERTEX_ATTRIB_FLAG_POSITION = 1;
constexpr uint32_t VERTEX_ATTRIB_FLAG_COLOR = 2;
constexpr uint32_t VERTEX_ATTRIB_FLAG_TEX_COORD = 4;
constexpr uint32_t VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = 7;

}  // namespace engine::glstate
