#pragma once
// The few HTML pages the server shows in the game's web view: the local provider's page to pick or
// name a test identity, and the result pages of a sign-in (login.jsp, error.jsp). Every value is
// escaped; no page shows a token.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

std::string htmlEscape(std::string_view text);

// The local provider's approval page for `service`: a button per known name, a field for a new name,
// and a button to refuse; the form goes to `action` with `hidden` fields.
std::string identityPickerPage(const std::string& service, const std::string& action,
                               const std::vector<std::pair<std::string, std::string>>& hidden,
                               const std::vector<std::string>& knownNames);

std::string signedInPage(const std::string& service);
std::string signInFailedPage(const std::string& service, const std::string& why);
std::string simplePage(const std::string& title, const std::string& text);

}  // namespace server
