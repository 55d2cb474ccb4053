/*
 * Uploads pixel or compressed data into GL textures and keeps their size, format and sampling
 * settings. The create functions build an object, hand it to an init method that generates, binds
 * and fills a GL name, and then autorelease it, so a caller that wants to keep the texture must
 * retain it. A file-wide map, keyed by GL name, remembers which RGBA textures hold a single
 * colour; the upload enters them and the destructor takes them out. Creation, parameter changes
 * and destruction issue GL calls, so they need a current GL context.
 */
#include "engine/render/Texture2D.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

// Zero marks a block-compressed format, which has no whole number of bytes per pixel; initWithData
// relies on it to refuse those formats.
size_t bytesPerPixel(Texture2D::PixelFormat f) {
    switch (f) {
        case Texture2D::PixelFormat::RGBA8888:
            return 4;
        case Texture2D::PixelFormat::RGB888:
            return 3;
        case Texture2D::PixelFormat::RGB565:
            return 2;
        case Texture2D::PixelFormat::A8:
            return 1;
        default:
            return 0;
    }
}

const char* formatName(Texture2D::PixelFormat f) {
    switch (f) {
        case Texture2D::PixelFormat::RGBA8888:
            return "RGBA8888";
        case Texture2D::PixelFormat::RGB565:
            return "RGB565";
        case Texture2D::PixelFormat::RGB888:
            return "RGB888";
        case Texture2D::PixelFormat::A8:
            return "A8";
        case Texture2D::PixelFormat::DXT1:
            return "DXT1";
        case Texture2D::PixelFormat::DXT3:
            return "DXT3";
        case Texture2D::PixelFormat::DXT5:
            return "DXT5";
        case Texture2D::PixelFormat::PVRTC4:
            return "PVRTC4";
        case Texture2D::PixelFormat::PVRTC2:
            return "PVRTC2";
    }
    return "?";
}

}  // namespace

Texture2D* Texture2D::createWithData(const void* data, size_t size, PixelFormat format, int width, int height) {
    auto* t = new Texture2D();
    if (t->initWithData(data, size, format, width, height)) {
        t->autorelease();
        return t;
    }
    // The object has not been autoreleased yet, so it is deleted directly, and its destructor
    // frees a GL name that the failed init may have generated.
    delete t;
    return nullptr;
}

Texture2D* Texture2D::createWithImage(const Image& image, bool premultiplied) {
    Texture2D* t = createWithData(image.getPixels().data(), image.getPixels().size(), PixelFormat::RGBA8888,
                                  image.getWidth(), image.getHeight());
    // The flag only records how the pixels are stored; nothing is converted here, so the caller
    // must have multiplied the image already.
    if (t) t->_premultiplied = premultiplied;
    return t;
}

Texture2D* Texture2D::createWithCompressedLevels(const uint8_t* const* levels, const size_t* sizes, int levelCount,
                                                 PixelFormat format, int width, int height, bool premultiplied) {
    auto* t = new Texture2D();
    if (t->initWithCompressedLevels(levels, sizes, levelCount, format, width, height, premultiplied)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

Texture2D* Texture2D::createEmpty(PixelFormat format, int width, int height) {
    // With null data GL allocates the storage but leaves its contents undefined, so a target has
    // to be cleared or fully drawn before it is sampled.
    return createWithData(nullptr, 0, format, width, height);
}

namespace {

// GL names of the RGBA textures whose texels are all alike, with that colour. Only textures made from
// data are entered (nothing draws into or updates an RGBA texture made that way afterwards).
std::unordered_map<uint32_t, Color4B>& uniformColors() {
    static std::unordered_map<uint32_t, Color4B> colors;
    return colors;
}

// Compares each texel with the first and stops at the first difference, so only a truly solid
// picture is scanned to its end. A 1 x 1 texture skips the loop and counts as uniform. The caller
// must supply at least width * height * 4 bytes.
void noteUniformColor(uint32_t name, const uint8_t* rgba, int width, int height) {
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 1; i < texels; ++i) {
        if (std::memcmp(rgba + 4 * i, rgba, 4) != 0) {
            uniformColors().erase(name);
            return;
        }
    }
    uniformColors()[name] = Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace

// On a miss `color` is left untouched, so callers must test the result before using it.
bool Texture2D::uniformColorOf(uint32_t name, Color4B& color) {
    auto it = uniformColors().find(name);
    if (it == uniformColors().end()) return false;
    color = it->second;
    return true;
}

bool Texture2D::initWithData(const void* data, size_t size, PixelFormat format, int width, int height) {
    size_t bpp = bytesPerPixel(format);
    if (width <= 0 || height <= 0 || bpp == 0) return false;
    // Data may be longer than needed but not shorter, since GL reads the full rectangle: 10 x 10
    // in RGB565 needs 200 bytes. The casts to size_t come first so that the product is not
    // computed in int.
    if (data && size < static_cast<size_t>(width) * static_cast<size_t>(height) * bpp) return false;
    _width = width;
    _height = height;
    _format = format;
    glGenTextures(1, &_name);
    if (_name == 0) return false;
    glstate::bindTexture2D(_name);
    // Rows are tightly packed, while GL by default expects each to start on a 4-byte boundary. An
    // RGB888 row 5 pixels wide has 15 bytes and would be read as 16, skewing the picture; 4-byte
    // pixels satisfy the alignment at any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, bpp == 4 ? 4 : 1);
    GLenum glFormat = GL_RGBA, glType = GL_UNSIGNED_BYTE;
    switch (format) {
        case PixelFormat::RGB565:
            glFormat = GL_RGB;
            glType = GL_UNSIGNED_SHORT_5_6_5;
            break;
        case PixelFormat::RGB888:
            glFormat = GL_RGB;
            break;
        case PixelFormat::A8:
            glFormat = GL_ALPHA;
            break;
        default:
            break;
    }
    // The internal format repeats the external one because OpenGL ES 2 requires the two to match.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, glType, data);
    if (data && format == PixelFormat::RGBA8888)
        noteUniformColor(_name, static_cast<const uint8_t*>(data), width, height);
    setTexParameters(_params);
    return glGetError() == GL_NO_ERROR;
}

bool Texture2D::initWithCompressedLevels(const uint8_t* const* levels, const size_t* sizes, int levelCount,
                                         PixelFormat format, int width, int height, bool premultiplied) {
    GLenum internal = 0;
    switch (format) {
        case PixelFormat::DXT1:
            internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
            break;
        case PixelFormat::DXT3:
            internal = 0x83F2;
            break;  // GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
        case PixelFormat::DXT5:
            internal = 0x83F3;
            break;  // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
        case PixelFormat::PVRTC4:
            internal = 0x8C02;
            break;  // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
        case PixelFormat::PVRTC2:
            internal = 0x8C03;
            break;  // GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
        default:
            return false;
    }
    if (width <= 0 || height <= 0 || levelCount <= 0) return false;
    _width = width;
    _height = height;
    _format = format;
    _premultiplied = premultiplied;
    glGenTextures(1, &_name);
    glstate::bindTexture2D(_name);
    // Each level halves both sides, rounding down but never below 1: 8 x 2 is followed by 4 x 1, 2
    // x 1 and 1 x 1. The sizes passed to GL must follow this chain, whatever the byte counts are.
    int w = width, h = height;
    for (int i = 0; i < levelCount; ++i) {
        glCompressedTexImage2D(GL_TEXTURE_2D, i, internal, w, h, 0, static_cast<GLsizei>(sizes[i]), levels[i]);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // A mipmap filter is chosen only when there are further levels; with one level GL would treat
    // the texture as incomplete and not sample its picture.
    if (levelCount > 1) _params.minFilter = GL_LINEAR_MIPMAP_NEAREST;
    setTexParameters(_params);
    return glGetError() == GL_NO_ERROR;
}

Texture2D::~Texture2D() {
    if (_name) {
        // GL may hand a deleted name out again, so the colour entry must go with the name, or a
        // later texture could be taken for a solid one.
        uniformColors().erase(_name);
        glstate::deleteTexture(_name);
        glDeleteTextures(1, &_name);
    }
}

// Parameters are stored even before a GL name exists; both init methods end by passing _params
// back in here, which applies them. The texture stays bound afterwards.
void Texture2D::setTexParameters(const TexParams& params) {
    _params = params;
    if (!_name) return;
    glstate::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

void Texture2D::setAntiAliasTexParameters() {
    TexParams p = _params;
    // A mipmapped texture keeps using its levels and changes only the filter within a level; other
    // minifying filters become plain linear. The wrap modes are carried over from the current
    // parameters.
    p.minFilter = p.minFilter == GL_LINEAR_MIPMAP_NEAREST || p.minFilter == GL_NEAREST_MIPMAP_NEAREST
                      ? GL_LINEAR_MIPMAP_NEAREST
                      : GL_LINEAR;
    p.magFilter = GL_LINEAR;
    setTexParameters(p);
}

void Texture2D::setAliasTexParameters() {
    TexParams p = _params;
    p.minFilter = p.minFilter == GL_LINEAR_MIPMAP_NEAREST || p.minFilter == GL_NEAREST_MIPMAP_NEAREST
                      ? GL_NEAREST_MIPMAP_NEAREST
                      : GL_NEAREST;
    p.magFilter = GL_NEAREST;
    setTexParameters(p);
}

// Computed from format and size for the base level only; further mip levels are not counted. DXT1
// and PVRTC4 take 4 bits per pixel, so 1024 x 1024 gives 524288 bytes, and PVRTC2 takes half of
// that.
size_t Texture2D::getMemoryBytes() const {
    size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    switch (_format) {
        case PixelFormat::DXT1:
            return pixels / 2;
        case PixelFormat::DXT3:
        case PixelFormat::DXT5:
            return pixels;
        case PixelFormat::PVRTC4:
            return pixels / 2;
        case PixelFormat::PVRTC2:
            return pixels / 4;
        default:
            return pixels * bytesPerPixel(_format);
    }
}

std::string Texture2D::getDescription() const {
    char buffer[512];
    // snprintf cuts the text off at the buffer size, so a very long path shortens the line instead
    // of overrunning it. Kilobytes are rounded down: a 16 x 16 RGBA texture, 1024 bytes, shows as
    // 1 KB, and anything smaller as 0.
    std::snprintf(buffer, sizeof buffer, "\"%s\" id=%u %d x %d %s rc=%u %zu KB", _path.c_str(), _name, _width, _height,
                  formatName(_format), getReferenceCount(), getMemoryBytes() / 1024);
    return buffer;
}

}  // namespace engine
