#pragma once
// Hashes, random identifiers and the small pieces of cryptography the server needs, all from OpenSSL.

#include <optional>
#include <string>
#include <string_view>

namespace server {

// Lower-case hexadecimal digests.
std::string sha256Hex(std::string_view bytes);
std::string md5Hex(std::string_view bytes);

// `length` characters of 0-9, A-Z, a-z drawn from the operating system's random source (no bias).
// Tokens, token secrets, user ids, record ids and authorisation codes are made this way, so they pass
// through any form or query unencoded and survive a client that encodes them.
std::string randomAlphanumeric(size_t length);

// HMAC-SHA1 (the signature method of the Twitter sign-in), raw bytes.
std::string hmacSha1(std::string_view key, std::string_view data);

// Compares without an early exit, so the time taken tells nothing about where two secrets differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Authenticated encryption (AES-256-GCM, key = SHA-256 of `keyMaterial`) for a provider's short-lived
// secret that must wait in the database between two requests. The result is Base64 text.
std::string seal(std::string_view keyMaterial, std::string_view plaintext);
// Empty when the text was not sealed with this key or was changed.
std::optional<std::string> unseal(std::string_view keyMaterial, std::string_view sealed);

}  // namespace server
