#pragma once
// A linked GLSL ES program with the engine's fixed attribute slots and built-in uniforms.

#include <string>
#include <unordered_map>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class GLProgram : public Ref {
public:
    // Fixed attribute locations of every engine program.
    static constexpr unsigned VERTEX_ATTRIB_POSITION = 0;
    static constexpr unsigned VERTEX_ATTRIB_COLOR = 1;
    static constexpr unsigned VERTEX_ATTRIB_TEX_COORD = 2;
    // The second layer of the layered program: its colour and texture coordinates.
    static constexpr unsigned VERTEX_ATTRIB_COLOR_1 = 3;
    static constexpr unsigned VERTEX_ATTRIB_TEX_COORD_1 = 4;

    // Built-in programs, by name.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;        // texture × vertex colour
    static const char* const SHADER_NAME_POSITION_COLOR;                // vertex colour only
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR;  // alpha texture (glyphs) × colour
    // Two layers in one pass: texture 1 × colour 1 (premultiplied) over texture × colour, as drawing
    // the first opaque and blending the second over it would (the renderer folds such pairs).
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_LAYERED;
    // What the two programs above give when every vertex colour is opaque white, without reading or
    // multiplying the colours (the renderer draws such quads with them; the pixels are the same).
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_LAYERED;
    // Vertex colour × the uniform u_tint: what the textured program gives with a texture whose texels
    // are all alike, without sampling it (the renderer draws such meshes with it).
    static const char* const SHADER_NAME_POSITION_COLOR_TINTED;
    // The uniform u_tint alone: the tinted program over vertices that are all opaque white.
    static const char* const SHADER_NAME_POSITION_UNIFORM_COLOR;
    // Texture coordinates made from the position (u_texMatrix × position), the texture under a
    // constant premultiplied colour: u_tint + (1 − u_tint.a) × texture. Opaque where the texture is.
    static const char* const SHADER_NAME_POSITION_MAPPED_TINTED;
    // The same with a second texture (u_texture1, coordinates u_texMatrix1 × position, premultiplied)
    // laid over the first before the tint: the layered program's picture under a constant colour.
    static const char* const SHADER_NAME_POSITION_MAPPED_LAYERED_TINTED;

    // Built-in uniforms: u_MVPMatrix (projection × model view), u_texture (sampler on unit 0) and
    // u_texture1 (on unit 1).
    static GLProgram* createWithSources(const std::string& vertex, const std::string& fragment);
    bool initWithSources(const std::string& vertex, const std::string& fragment);
    ~GLProgram() override;

    void use() const;
    // Sets u_MVPMatrix to projection × model view (the projection of the target being drawn into).
    void setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) const;
    int getUniformLocation(const std::string& name) const;
    void setUniform1i(int location, int value) const;
    void setUniform4f(int location, float a, float b, float c, float d) const;
    void setUniformMatrix4(int location, const Mat4& m) const;
    unsigned getProgram() const { return _program; }
    const std::string& getLog() const { return _log; }

private:
    GLProgram() = default;
    unsigned _program = 0;
    int _mvpLocation = -1;
    int _textureLocation = -1;
    std::string _log;
    mutable std::unordered_map<std::string, int> _uniformCache;
};

class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();
    // Null for an unknown name.
    GLProgram* getGLProgram(const std::string& name) const;
    void addGLProgram(GLProgram* program, const std::string& name);
    // Compiles the built-in programs; needs a current GL context.
    void loadDefaultGLPrograms();
    ~GLProgramCache();

private:
    std::unordered_map<std::string, GLProgram*> _programs;  // retained
};

}  // namespace engine
