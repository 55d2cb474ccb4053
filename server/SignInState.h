#pragma once
// The state of a sign-in, as the game builds it: Base64 of {"user_id":U,"state":S,"verify":V}, where
// S is 16 random letters and digits and V the MD5 of U + S + the shared verification constant. The
// digest shows that a game built the request; it is no secret protection (the constant ships in
// every game), so the server adds what it can: each state is accepted once and within a time window.

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct SignInState {
    std::string userId;  // the player to link a new identity to; "" for none
    std::string random;
    std::string digest;  // SHA-256 of the decoded text: the state's name in the database
};

// `text` as the query gave it (decoded once already). Empty, with a reason, when the text is not
// Base64, not such a JSON object (exactly the three string members), or the digest is wrong.
[[nodiscard]] std::optional<SignInState> readSignInState(std::string_view text, const std::string& constant,
                                                         std::string* reason = nullptr);

// A state as the game makes it (for the tests, the load benchmark and tools).
std::string makeSignInState(const std::string& userId, const std::string& random, const std::string& constant);

}  // namespace server
