/*
 * Converts between bytes and Base64 with OpenSSL's block functions. Both directions return an
 * empty string for empty input and for failure alike, so a caller that must tell them apart has to
 * check its input first.
 */
#include "app/Base64.h"

#include <openssl/evp.h>

#include <vector>

std::string base64Encode(const std::string& bytes) {
    if (bytes.empty()) return {};
    // Four characters for each group of three bytes begun, plus the zero byte EVP_EncodeBlock
    // appends: 4 bytes need 4 * 2 + 1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    return length > 0 ? std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length))
                      : std::string();
}

std::string base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return {};
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    int length =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return {};
    // The decoder turns the padding into zero bytes; the padding of the last group gives no bytes.
    size_t padding = 0;
    // "QQ==" decodes to 3 bytes, of which 2 come from padding, leaving the single byte "A". The
    // length check above guarantees at least 4 characters to index.
    if (text[text.size() - 1] == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    size_t size = static_cast<size_t>(length) >= padding ? static_cast<size_t>(length) - padding : 0;
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}
