/*
 * Runs a page load as a chain of single HTTP requests. navigate() asks the host, then sends the
 * request; its callback leads to onAnswer(), which goes back to navigate() for a redirect or ends
 * the load with a report to the host. loadURL() and stopLoading() raise _navigation, and a waiting
 * step compares the number it captured with the current one to learn whether it is outdated.
 * _loading is cleared before an outcome is reported, so the host sees a finished load and may
 * start another from its callback.
 */
#include "engine/network/WebViewNavigator.h"

#include <cctype>

#include "engine/network/HttpClient.h"

namespace engine {

namespace {

constexpr size_t MAX_TITLE_LENGTH = 200;

// `prefix` must be in lower case, since only the text's characters are lowered before the
// comparison.
bool startsWithNoCase(const std::string& text, size_t pos, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (pos + i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != prefix[i]) return false;
    }
    return true;
}

size_t findNoCase(const std::string& text, const char* needle, size_t from) {
    for (size_t pos = from; pos < text.size(); ++pos) {
        if (startsWithNoCase(text, pos, needle)) return pos;
    }
    return std::string::npos;
}

// Removes a UTF-8 sequence cut short at the end of `text`.
void dropCutCharacter(std::string& text) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, whose value tells the
    // sequence's full length. For "a" E2 82, the lead is at index 1 and needs 3 bytes; 1 + 3
    // exceeds the size 3, so "a" remains.
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead - 1 + length > text.size()) text.erase(lead - 1);
}

bool isWebAddress(const std::string& url) {
    return startsWithNoCase(url, 0, "http://") || startsWithNoCase(url, 0, "https://");
}

}  // namespace

WebViewNavigator::WebViewNavigator(HttpClient* client) : _client(client ? client : HttpClient::getInstance()) {}

WebViewNavigator::~WebViewNavigator() = default;

void WebViewNavigator::loadURL(const std::string& url) {
    ++_navigation;
    _redirects = 0;
    navigate(url);
}

void WebViewNavigator::stopLoading() {
    // The request is not cancelled here; its answer no longer matches the number and is dropped.
    ++_navigation;
    _loading = false;
}

void WebViewNavigator::navigate(const std::string& url) {
    const uint64_t navigation = _navigation;
    // A local copy, because the host call below may delete this object: expired() has to be tested
    // before _navigation, which is a member.
    std::weak_ptr<bool> alive = _alive;
    _loading = true;
    bool allowed = _host && _host->backendShouldStartLoading(url);
    // The host may have destroyed this navigator or started another navigation meanwhile.
    if (alive.expired() || navigation != _navigation) return;
    // A refusal, or having no host, ends the load without a failure report.
    if (!allowed) {
        _loading = false;
        return;
    }
    // Tested after the host was asked, so a redirect to some other scheme still reaches the host
    // before it fails here.
    if (!isWebAddress(url)) {
        fail(url, "not a web address");
        return;
    }
    HttpRequest request;
    request.url = url;
    request.tag = "webview";
    request.followRedirects = false;
    request.callback = [this, alive, navigation, url](const HttpResponse& response) {
        if (alive.expired() || navigation != _navigation) return;
        onAnswer(url, response);
    };
    _client->send(std::move(request));
}

void WebViewNavigator::onAnswer(const std::string& url, const HttpResponse& response) {
    const bool redirect = response.responseCode >= 300 && response.responseCode <= 399;
    if (redirect && !response.redirectUrl.empty()) {
        // The count runs over the whole chain, as only loadURL() resets it: 20 redirects are
        // followed and the 21st fails.
        if (++_redirects > MAX_REDIRECTS) {
            fail(url, "too many redirects");
            return;
        }
        navigate(response.redirectUrl);
        return;
    }
    if (response.responseCode == 0 || response.responseCode >= 400) {
        fail(url, response.errorBuffer);
        return;
    }
    _loading = false;
    const bool html = response.contentType.empty() || response.contentType.find("html") != std::string::npos;
    // Last statement on purpose: the host may destroy this object during the call.
    if (_host) _host->backendDidFinishLoading(url, html ? htmlTitle(response.body) : std::string());
}

void WebViewNavigator::fail(const std::string& url, const std::string& reason) {
    _loading = false;
    if (_host) _host->backendDidFailLoading(url, reason);
}

std::string htmlTitle(const std::string& html) {
    size_t open = findNoCase(html, "<title", 0);
    if (open == std::string::npos) return {};
    // The opening tag may carry attributes, so the text starts after its ">".
    size_t start = html.find('>', open);
    if (start == std::string::npos) return {};
    ++start;
    size_t end = findNoCase(html, "</title", start);
    if (end == std::string::npos) return {};
    static const std::pair<const char*, char> entities[] = {{"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'},
                                                            {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}};
    std::string title;
    bool pendingSpace = false;
    for (size_t pos = start; pos < end && title.size() < MAX_TITLE_LENGTH;) {
        unsigned char c = static_cast<unsigned char>(html[pos]);
        if (std::isspace(c)) {
            // A space is only noted here and written before the next visible character, which
            // drops leading and trailing white space: " A  B " gives "A B".
            pendingSpace = !title.empty();
            ++pos;
            continue;
        }
        if (pendingSpace) title += ' ';
        pendingSpace = false;
        bool decoded = false;
        if (c == '&') {
            for (const auto& [name, value] : entities) {
                if (startsWithNoCase(html, pos, name)) {
                    title += value;
                    // Moving past the whole entity keeps its result from being decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    pos += std::char_traits<char>::length(name);
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            title += static_cast<char>(c);
            ++pos;
        }
    }
    // Only the length limit can stop the copy in the middle of a multi-byte character.
    if (title.size() >= MAX_TITLE_LENGTH) dropCutCharacter(title);
    return title;
}

}  // namespace engine
