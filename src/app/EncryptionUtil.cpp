/*
 * Scrambles text in place by XOR with a repeating secret; applying it twice restores the text, so
 * both directions share XORM.
 */
#include "app/EncryptionUtil.h"

int EncryptionUtil::Encrypt(std::string& text, const std::string& secret) {
    return XORM(text, 0, static_cast<long>(text.size()) - 1, secret);
}

int EncryptionUtil::Decrypt(std::string& text, const std::string& secret) {
    return XORM(text, 0, static_cast<long>(text.size()) - 1, secret);
}

// `last` is inclusive. Empty text arrives with last = -1 and gives -1, as does an empty secret,
// with the text unchanged.
int EncryptionUtil::XORM(std::string& text, long first, long last, const std::string& secret) {
    if (first < 0 || last >= static_cast<long>(text.size()) || last < first || secret.empty()) return -1;
    size_t k = 0;
    for (long p = first; p <= last; ++p) {
        char& at = text[static_cast<size_t>(p)];
        char b = static_cast<char>(at ^ secret[k]);
        // Such a byte also stays on the way back, so text without zero bytes survives the round
        // trip.
        if (b != 0) at = b;  // a byte equal to the key byte stays, so no zero byte appears
        if (++k == secret.size()) k = 0;
    }
    return 0;
}
