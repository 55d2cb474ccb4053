/*
 * Holds the GLSL sources of the built-in programs, compiles and links them, and keeps the results
 * by name. loadDefaultGLPrograms pairs the sources and passes each pair through createWithSources
 * to addGLProgram, which retains the program; drawing code then fetches it with getGLProgram,
 * calls use() and sets uniforms. Binding goes through glstate, which remembers the current
 * program, so a direct glUseProgram elsewhere would put the two out of step. Compiling, setting
 * uniforms and destroying programs all need a current GL context.
 */
#include "engine/render/GLProgram.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/Renderer.h"

namespace engine {

// These strings are the keys of GLProgramCache; a lookup before loadDefaultGLPrograms has run
// finds nothing under them.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR = "ShaderPositionTextureAlphaColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_LAYERED = "ShaderPositionTextureColorLayered";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TINTED = "ShaderPositionColorTinted";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_UNIFORM_COLOR = "ShaderPositionUniformColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_LAYERED = "ShaderPositionTextureLayered";
const char* const GLProgram::SHADER_NAME_POSITION_MAPPED_TINTED = "ShaderPositionMappedTinted";
const char* const GLProgram::SHADER_NAME_POSITION_MAPPED_LAYERED_TINTED = "ShaderPositionMappedLayeredTinted";

namespace {

// Shared by the textured and the alpha-textured program. The varyings must keep the same names and
// types as in both fragment shaders, or linking fails.
const char* kVertexPositionTextureColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kFragmentPositionTextureColor = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// Glyph coverage scales all four channels, so a premultiplied colour stays premultiplied: opaque
// white at coverage 0.25 gives 0.25 in each channel.
const char* kFragmentPositionTextureAlphaColor = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord).a;
}
)";

// Both layers share one position, so a folded pair must cover the same geometry; only colours and
// texture coordinates differ.
const char* kVertexLayered = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_color1;
attribute vec2 a_texCoord1;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
varying lowp vec4 v_color1;
varying mediump vec2 v_texCoord1;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
    v_color1 = a_color1;
    v_texCoord1 = a_texCoord1;
}
)";

// `over` is not multiplied by its own alpha, since it is premultiplied already. Half-transparent
// red (0.5, 0, 0, 0.5) over opaque blue (0, 0, 1, 1) gives (0.5, 0, 0.5, 1).
const char* kFragmentLayered = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
varying lowp vec4 v_color1;
varying mediump vec2 v_texCoord1;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
void main() {
    vec4 under = v_color * texture2D(u_texture, v_texCoord);
    vec4 over = v_color1 * texture2D(u_texture1, v_texCoord1);
    gl_FragColor = over + under * (1.0 - over.a);
}
)";

// The uncoloured variants: a software rasteriser spends much of a full-screen pass interpolating and
// multiplying colours that are all 1.
const char* kVertexPositionTexture = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* kFragmentPositionTexture = R"(
precision mediump float;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

const char* kVertexPositionTextureLayered = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord1;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord1;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_texCoord1 = a_texCoord1;
}
)";

// With no colour to multiply, the texel of the upper layer must itself be premultiplied for this
// sum to be right.
const char* kFragmentPositionTextureLayered = R"(
precision mediump float;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord1;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
void main() {
    vec4 over = texture2D(u_texture1, v_texCoord1);
    gl_FragColor = over + texture2D(u_texture, v_texCoord) * (1.0 - over.a);
}
)";

// Serves both the plain and the tinted colour program; the tint is applied per fragment, so one
// mesh can be redrawn in another tint without touching its vertices.
const char* kVertexPositionColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

const char* kFragmentPositionColor = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

const char* kFragmentPositionColorTinted = R"(
precision mediump float;
varying lowp vec4 v_color;
uniform lowp vec4 u_tint;
void main() {
    gl_FragColor = v_color * u_tint;
}
)";

// Reads the position alone, so the colour and texture coordinate arrays can stay disabled with
// this program.
const char* kVertexPosition = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
void main() {
    gl_Position = u_MVPMatrix * a_position;
}
)";

const char* kFragmentUniformColor = R"(
precision mediump float;
uniform lowp vec4 u_tint;
void main() {
    gl_FragColor = u_tint;
}
)";

// Texture coordinates from the position: a mesh whose textures follow the world needs none stored, and
// two layers need only one vertex layout.
const char* kVertexPositionMapped = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
uniform mat4 u_texMatrix;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = (u_texMatrix * a_position).xy;
}
)";

// The tint lies on top of the texture. With tint (0.2, 0, 0, 0.4) and a white opaque texel the
// result is (0.8, 0.6, 0.6, 1): the alpha is 0.4 + 1 × 0.6, so an opaque texel stays opaque.
const char* kFragmentPositionMappedTinted = R"(
precision mediump float;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform lowp vec4 u_tint;
void main() {
    gl_FragColor = u_tint + texture2D(u_texture, v_texCoord) * (1.0 - u_tint.a);
}
)";

// A matrix per layer lets the two textures have their own scale and offset over the same vertices.
const char* kVertexPositionMappedLayered = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
uniform mat4 u_texMatrix;
uniform mat4 u_texMatrix1;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord1;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = (u_texMatrix * a_position).xy;
    v_texCoord1 = (u_texMatrix1 * a_position).xy;
}
)";

// The order matters: the layers are combined first, then the tint covers both. Blue (0, 0, 1, 1)
// under (0.5, 0, 0, 0.5) makes (0.5, 0, 0.5, 1), and a tint of (0, 0, 0, 0.5) turns that into
// (0.25, 0, 0.25, 1).
const char* kFragmentPositionMappedLayeredTinted = R"(
precision mediump float;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord1;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
uniform lowp vec4 u_tint;
void main() {
    vec4 over = texture2D(u_texture1, v_texCoord1);
    vec4 layers = over + texture2D(u_texture, v_texCoord) * (1.0 - over.a);
    gl_FragColor = u_tint + layers * (1.0 - u_tint.a);
}
)";

// Returns the shader name, which the caller must delete, or 0 after appending the driver's message
// to `log`.
GLuint compile(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so that data() is a valid empty string when the driver reports
        // no log.
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
        log += buffer.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Created on first use; after destroyInstance the next getInstance makes an empty cache, without
// the built-in programs.
GLProgramCache* g_cache = nullptr;

}  // namespace

// The result is autoreleased, so a caller that keeps it must retain it, as addGLProgram does. On
// failure the driver's log is printed and null is returned.
GLProgram* GLProgram::createWithSources(const std::string& vertex, const std::string& fragment) {
    auto* p = new GLProgram();
    if (p->initWithSources(vertex, fragment)) {
        p->autorelease();
        return p;
    }
    log("GLProgram: %s", p->_log.c_str());
    delete p;
    return nullptr;
}

bool GLProgram::initWithSources(const std::string& vertex, const std::string& fragment) {
    // Both stages are compiled before either is checked, so one failed attempt reports the errors
    // of both.
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, _log);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, _log);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vs);
    glAttachShader(_program, fs);
    // Locations take effect only at the next link, so these calls must come before glLinkProgram.
    // Binding a name the shader does not declare is harmless, which lets the same five calls serve
    // every program.
    glBindAttribLocation(_program, VERTEX_ATTRIB_POSITION, "a_position");
    glBindAttribLocation(_program, VERTEX_ATTRIB_COLOR, "a_color");
    glBindAttribLocation(_program, VERTEX_ATTRIB_TEX_COORD, "a_texCoord");
    glBindAttribLocation(_program, VERTEX_ATTRIB_COLOR_1, "a_color1");
    glBindAttribLocation(_program, VERTEX_ATTRIB_TEX_COORD_1, "a_texCoord1");
    glLinkProgram(_program);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {0};
        glGetProgramInfoLog(_program, sizeof buffer, nullptr, buffer);
        _log += buffer;
        glDeleteProgram(_program);
        // With the name back at 0 the destructor does not delete the program a second time.
        _program = 0;
        return false;
    }
    _mvpLocation = glGetUniformLocation(_program, "u_MVPMatrix");
    _textureLocation = glGetUniformLocation(_program, "u_texture");
    // glUniform1i writes to the program in use, hence the bind first. The sampler keeps its unit
    // for the life of the program, so drawing never sets it again. A location of -1 means the
    // shader has no such sampler.
    if (_textureLocation >= 0) {
        glstate::useProgram(_program);
        glUniform1i(_textureLocation, 0);
    }
    const GLint texture1 = glGetUniformLocation(_program, "u_texture1");
    if (texture1 >= 0) {
        glstate::useProgram(_program);
        glUniform1i(texture1, 1);
    }
    return true;
}

// Unbinding first lets GL delete the program at once and makes glstate forget its name. GL may
// give that name to a later program, whose useProgram would otherwise be skipped as already
// current.
GLProgram::~GLProgram() {
    if (_program) {
        glstate::useProgram(0);
        glDeleteProgram(_program);
    }
}

void GLProgram::use() const { glstate::useProgram(_program); }

// Call use() first, since the matrix goes to the program in use. A vertex passes through modelView
// and then projection, which is why projection stands on the left.
void GLProgram::setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) const {
    if (_mvpLocation < 0) return;
    Mat4 mvp = projection * modelView;
    // GL ES 2 accepts only GL_FALSE for transpose, so Mat4 has to store its elements column by
    // column.
    glUniformMatrix4fv(_mvpLocation, 1, GL_FALSE, mvp.m);
}

int GLProgram::getUniformLocation(const std::string& name) const {
    auto it = _uniformCache.find(name);
    if (it != _uniformCache.end()) return it->second;
    int location = glGetUniformLocation(_program, name.c_str());
    // A name that is not found is cached as -1 as well, so asking again costs no GL query, and the
    // setters below ignore negative locations.
    _uniformCache[name] = location;
    return location;
}

// Like the two setters after it, this writes to whichever program is in use, not necessarily this
// one, so use() must come first.
void GLProgram::setUniform1i(int location, int value) const {
    if (location >= 0) glUniform1i(location, value);
}

void GLProgram::setUniform4f(int location, float a, float b, float c, float d) const {
    if (location >= 0) glUniform4f(location, a, b, c, d);
}

void GLProgram::setUniformMatrix4(int location, const Mat4& m) const {
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}

GLProgramCache* GLProgramCache::getInstance() {
    if (!g_cache) g_cache = new GLProgramCache();
    return g_cache;
}

// Drops the cache's reference to every program; those nobody else retains are deleted from GL now,
// so the context must still be current.
void GLProgramCache::destroyInstance() {
    delete g_cache;
    g_cache = nullptr;
}

GLProgramCache::~GLProgramCache() {
    for (auto& [name, program] : _programs) program->release();
}

// The pointer is borrowed: it stays valid while the cache holds the program, so retain it to keep
// it past a replacement or destroyInstance.
GLProgram* GLProgramCache::getGLProgram(const std::string& name) const {
    auto it = _programs.find(name);
    return it == _programs.end() ? nullptr : it->second;
}

// A null program is ignored, so a built-in that failed to compile leaves its name as it was.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name) {
    if (!program) return;
    // Retaining before releasing matters when the same program is added again under its name: with
    // the cache as sole owner the count goes 1, 2, 1 instead of reaching 0 and freeing it.
    program->retain();
    auto it = _programs.find(name);
    if (it != _programs.end()) it->second->release();
    _programs[name] = program;
}

// Each pair compiles independently, so one failure does not stop the rest. Sources used in two
// pairs are compiled once for each.
void GLProgramCache::loadDefaultGLPrograms() {
    addGLProgram(GLProgram::createWithSources(kVertexPositionTextureColor, kFragmentPositionTextureColor),
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexPositionTextureColor, kFragmentPositionTextureAlphaColor),
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexPositionColor, kFragmentPositionColor),
                 GLProgram::SHADER_NAME_POSITION_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexLayered, kFragmentLayered),
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_LAYERED);
    addGLProgram(GLProgram::createWithSources(kVertexPositionColor, kFragmentPositionColorTinted),
                 GLProgram::SHADER_NAME_POSITION_COLOR_TINTED);
    addGLProgram(GLProgram::createWithSources(kVertexPosition, kFragmentUniformColor),
                 GLProgram::SHADER_NAME_POSITION_UNIFORM_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexPositionTexture, kFragmentPositionTexture),
                 GLProgram::SHADER_NAME_POSITION_TEXTURE);
    addGLProgram(GLProgram::createWithSources(kVertexPositionTextureLayered, kFragmentPositionTextureLayered),
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_LAYERED);
    addGLProgram(GLProgram::createWithSources(kVertexPositionMapped, kFragmentPositionMappedTinted),
                 GLProgram::SHADER_NAME_POSITION_MAPPED_TINTED);
    addGLProgram(GLProgram::createWithSources(kVertexPositionMappedLayered, kFragmentPositionMappedLayeredTinted),
                 GLProgram::SHADER_NAME_POSITION_MAPPED_LAYERED_TINTED);
}

}  // namespace engine
