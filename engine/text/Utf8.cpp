/*
 * Decodes UTF-8 into code points in one forward pass, replacing malformed bytes instead of
 * failing.
 */
#include "engine/text/Utf8.h"

namespace engine {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        // Smallest code point that needs this many bytes; anything lower is an overlong form, such
        // as C0 80 for 0.
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        // A length of 0 means the byte cannot start a sequence. The bounds test comes before the
        // loop reads further bytes.
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            if (!isContinuation(bytes[i + k]))
                valid = false;
            else
                cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (!valid) {
            out.push_back(REPLACEMENT_CHARACTER);
            // Only the lead byte is consumed, so E2 82 41 gives two replacement characters and
            // then "A", while the valid E2 82 AC builds 0x2, 0x82 and finally 0x20AC.
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

}  // namespace engine
