#pragma once
// The repeating-key XOR that scrambles the stored account values. A text byte equal to the key byte
// at its position is left as it is, so the result never holds a zero byte and the operation is its
// own inverse on texts without zero bytes.

#include <string>

class EncryptionUtil {
public:
    // XORM over the whole text.
    static int Encrypt(std::string& text, const std::string& secret);
    static int Decrypt(std::string& text, const std::string& secret);
    // Scrambles text[first..last] with the secret from its first byte. 0 on success; -1 (and the text
    // unchanged) when first < 0, last >= the length, last < first or the secret is empty.
    static int XORM(std::string& text, long first, long last, const std::string& secret);
};
