#pragma once
// OpenGL ES 2.0 for the engine's own sources (never included from public headers of the game).

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine::gl {

// Vertex array objects (GL_OES_vertex_array_object), loaded at context creation; null when unsupported.
extern PFNGLGENVERTEXARRAYSOESPROC genVertexArrays;
extern PFNGLBINDVERTEXARRAYOESPROC bindVertexArray;
extern PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays;

// Loads the extension entry points through the given loader (SDL_GL_GetProcAddress).
void loadExtensions(void* (*getProcAddress)(const char*));

}  // namespace engine::gl
