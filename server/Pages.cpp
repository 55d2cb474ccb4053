/*
 * Builds the small HTML pages shown during sign-in as complete strings. Each public page function
 * assembles a body, escaping the values it inserts, and passes it to page() for the common frame
 * and style.
 */
#include "Pages.h"

namespace server {

namespace {

// The title is escaped here but the body is inserted as it is, so callers must escape each value
// they put into it.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width,initial-scale=1\"><title>" +
           htmlEscape(title) +
           "</title><style>body{font-family:sans-serif;margin:2em;background:#f4f1e8;color:#333}"
           "button,input{font-size:1.2em;margin:.3em;padding:.3em .8em}</style></head><body>" +
           body + "</body></html>\n";
}

std::string serviceTitle(const std::string& service) {
    if (service == "google") return "Google";
    if (service == "facebook") return "Facebook";
    if (service == "twitter") return "Twitter";
    return "the service";
}

}  // namespace

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                // Each input character is handled once, so the '&' of an entity just written is
                // not escaped again: a<b becomes a&lt;b.
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // Both kinds of quote are replaced, so the result can also stand inside a quoted
            // attribute value, as the forms below need.
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string identityPickerPage(const std::string& service, const std::string& action,
                               const std::vector<std::pair<std::string, std::string>>& hidden,
                               const std::vector<std::string>& knownNames) {
    std::string fields;
    for (const auto& [name, value] : hidden) {
        // A GET form replaces the query of its action address with its own fields, so values that
        // must survive travel as hidden inputs, repeated in each form.
        fields += "<input type=\"hidden\" name=\"" + htmlEscape(name) + "\" value=\"" + htmlEscape(value) + "\">";
    }
    std::string body = "<h1>Sign in with " + htmlEscape(serviceTitle(service)) +
                       " (local test identities)</h1><p>This record server signs players in with stand-in "
                       "identities for local play and tests. Pick one or name a new one.</p>";
    if (!knownNames.empty()) {
        body += "<form method=\"get\" action=\"" + htmlEscape(action) + "\">" + fields;
        for (const std::string& name : knownNames) {
            // All known names share one form, because a browser sends only the value of the button
            // that was pressed.
            body += "<button type=\"submit\" name=\"name\" value=\"" + htmlEscape(name) + "\">" + htmlEscape(name) +
                    "</button>";
        }
        body += "</form>";
    }
    // The length and characters match those of LocalIdentityProvider::isValidName, but this check
    // runs only in the browser and does not cover spaces at the ends. Cancel has its own form,
    // since the required name field would otherwise block it while empty.
    body += "<form method=\"get\" action=\"" + htmlEscape(action) + "\">" + fields +
            "<input name=\"name\" maxlength=\"24\" placeholder=\"new name\" pattern=\"[A-Za-z0-9._ -]+\" required>"
            "<button type=\"submit\">Sign in</button></form>"
            "<form method=\"get\" action=\"" +
            htmlEscape(action) + "\">" + fields +
            "<input type=\"hidden\" name=\"deny\" value=\"1\"><button type=\"submit\">Cancel</button></form>";
    return page("Sign in", body);
}

std::string signedInPage(const std::string& service) {
    return page("Signed in",
                "<h1>Signed in with " + htmlEscape(serviceTitle(service)) + "</h1><p>You can go back to the game.</p>");
}

std::string signInFailedPage(const std::string& service, const std::string& why) {
    return page("Sign-in failed", "<h1>The sign-in with " + htmlEscape(serviceTitle(service)) +
                                      " did not work</h1><p>" + htmlEscape(why) +
                                      "</p><p>Close this and try again.</p>");
}

std::string simplePage(const std::string& title, const std::string& text) {
    // Pass the title unescaped: it is escaped here for the heading and separately by page() for
    // the title element.
    return page(title, "<h1>" + htmlEscape(title) + "</h1><p>" + htmlEscape(text) + "</p>");
}

}  // namespace server
