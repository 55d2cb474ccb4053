/*
 * Makes hexadecimal MD5 digests with OpenSSL and random text from the kernel's getrandom. Both
 * functions return an empty string on failure, which callers must check before using the result.
 */
#include "app/Digest.h"

#include <openssl/evp.h>

#include <sys/random.h>

#include <array>

#include "engine/base/Log.h"

std::string md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, then low: the byte 0x3C becomes "3c". MD5's 16 bytes thus give 32
        // digits.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string systemRandomString(size_t length) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    text.reserve(length);
    std::array<unsigned char, 32> bytes{};
    while (text.size() < length) {
        // A short read counts as failure too, and the text gathered so far is dropped rather than
        // returned incomplete.
        if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            engine::log("No random bytes from the operating system");
            return {};
        }
        // Rejected bytes add nothing, so the outer loop draws another 32 until the text is full;
        // surplus bytes are discarded.
        for (unsigned char byte : bytes) {
            // 248 is 4 × 62: the bytes above it would make the first letters likelier.
            if (byte < 248 && text.size() < length) text += kAlphabet[byte % 62];
        }
    }
    return text;
}
