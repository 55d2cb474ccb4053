#pragma once
// Pictures of the local provider's identities: a symmetric five-by-five pattern in a colour, both
// taken from a key, as a PNG. The same key always gives the same picture.

#include <string>
#include <string_view>

namespace server {

// The key of a local identity's picture: 16 hexadecimal digits of a hash of its name.
std::string avatarKey(std::string_view localName);
// A picture address as kept: a path of this server ("/avatar/...") gets `baseUrl` in front, any other
// address is the provider's and stays as it is.
std::string pictureAddress(const std::string& kept, const std::string& baseUrl);
// A PNG of `size` x `size` pixels for `key`.
std::string avatarPng(std::string_view key, int size = 96);

}  // namespace server
