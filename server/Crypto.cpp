#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/Base64.h"

namespace server {

namespace {

std::string digestHex(const EVP_MD* type, std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string rawSha256(std::string_view bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), 32);
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

}  // namespace

std::string sha256Hex(std::string_view bytes) { return digestHex(EVP_sha256(), bytes); }
std::string md5Hex(std::string_view bytes) { return digestHex(EVP_md5(), bytes); }

std::string randomAlphanumeric(size_t length) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out;
    out.reserve(length);
    unsigned char buffer[64];
    while (out.size() < length) {
        if (RAND_bytes(buffer, sizeof buffer) != 1) throw std::runtime_error("no random bytes");
        for (unsigned char byte : buffer) {
            // 248 = 4 * 62: bytes above it would favour the first letters of the alphabet.
            if (byte < 248 && out.size() < length) out += kAlphabet[byte % 62];
        }
    }
    return out;
}

std::string hmacSha1(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), mac, &length)) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(mac), length);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string seal(std::string_view keyMaterial, std::string_view plaintext) {
    const std::string key = rawSha256(keyMaterial);
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, kNonceSize) != 1) throw std::runtime_error("no random bytes");
    Cipher context(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> out(kNonceSize + plaintext.size() + kTagSize);
    std::copy(nonce, nonce + kNonceSize, out.begin());
    int length = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data() + kNonceSize, &length,
                          reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + kNonceSize + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                            out.data() + kNonceSize + plaintext.size()) != 1) {
        throw std::runtime_error("encryption failed");
    }
    return base64Encode(std::string(reinterpret_cast<const char*>(out.data()), out.size()));
}

std::optional<std::string> unseal(std::string_view keyMaterial, std::string_view sealed) {
    const std::string bytes = base64Decode(std::string(sealed));
    if (bytes.size() < static_cast<size_t>(kNonceSize + kTagSize)) return std::nullopt;
    const std::string key = rawSha256(keyMaterial);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size() - kNonceSize - kTagSize;
    std::vector<unsigned char> plain(size + 1);
    std::vector<unsigned char> tag(data + kNonceSize + size, data + bytes.size());
    Cipher context(EVP_CIPHER_CTX_new());
    int length = 0, last = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), data) != 1 ||
        EVP_DecryptUpdate(context.get(), plain.data(), &length, data + kNonceSize, static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &last) != 1) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(plain.data()), size);
}

}  // namespace server
