/*
 * Reads and builds the state text that ties a sign-in to the game. readSignInState narrows the
 * input step by step, from size to Base64, JSON, member formats and digest, and stops at the first
 * failure with a reason. makeSignInState builds the same form, so the two must agree on the member
 * names and the order of the hashed parts.
 */
#include "SignInState.h"

#include <cctype>

#include "Crypto.h"
#include "Json.h"
#include "app/Base64.h"

namespace server {

namespace {

constexpr size_t kMaxStateBytes = 1024;

bool allOf(const std::string& text, size_t minimum, size_t maximum, int (*accept)(int)) {
    if (text.size() < minimum || text.size() > maximum) return false;
    for (const char letter : text) {
        // The cast matters: the <cctype> functions are undefined for negative values other than
        // EOF, which a plain char can hold.
        if (!accept(static_cast<unsigned char>(letter))) return false;
    }
    return true;
}

int isLowerHex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<SignInState> readSignInState(std::string_view text, const std::string& constant, std::string* reason) {
    auto refuse = [&](const char* why) -> std::optional<SignInState> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // The length is limited before any decoding or parsing is done.
    if (text.empty() || text.size() > kMaxStateBytes) return refuse("no state, or a state too long");
    const std::string decoded = base64Decode(std::string(text));
    if (decoded.empty()) return refuse("the state is not Base64");
    const auto json = JsonValue::parse(decoded);
    if (!json || !json->isObject()) return refuse("the state is not a JSON object");
    if (json->members().size() != 3) return refuse("the state does not have exactly three members");
    const JsonValue* userId = json->member("user_id");
    const JsonValue* random = json->member("state");
    const JsonValue* verify = json->member("verify");
    if (!userId || !random || !verify || !userId->isString() || !random->isString() || !verify->isString()) {
        return refuse("the state lacks user_id, state or verify as strings");
    }
    if (!allOf(userId->text(), 0, 64, [](int c) { return std::isalnum(c); }) ||
        !allOf(random->text(), 16, 16, [](int c) { return std::isalnum(c); }) ||
        !allOf(verify->text(), 32, 32, isLowerHex)) {
        return refuse("a member of the state is malformed");
    }
    // The parts are joined without a separator; as the random part is always 16 characters, the
    // split stays unambiguous.
    if (!constantTimeEquals(md5Hex(userId->text() + random->text() + constant), verify->text())) {
        return refuse("the state's digest is wrong");
    }
    // Hashes the decoded text, so the digest does not depend on how the Base64 was written.
    return SignInState{userId->text(), random->text(), sha256Hex(decoded)};
}

// Checks nothing itself: a random part that is not 16 letters and digits gives a state that
// readSignInState refuses.
std::string makeSignInState(const std::string& userId, const std::string& random, const std::string& constant) {
    JsonWriter json;
    json.beginObject()
        .member("user_id", userId)
        .member("state", random)
        .member("verify", md5Hex(userId + random + constant))
        .endObject();
    return base64Encode(json.text());
}

}  // namespace server
