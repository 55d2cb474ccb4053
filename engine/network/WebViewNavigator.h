#pragma once
// The web view backend without a browser: it fetches each address with the HTTP client and follows
// redirects itself, one hop at a time, so the host is asked about every address on the way (the
// sign-in flow reads its result from the address of the last page). A page loads when its answer is
// not a redirect and its status is below 400; the title of an HTML page is kept for the panel.
// Scripts, meta refreshes and the page content itself are not interpreted.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/network/WebViewBackend.h"

namespace engine {

class HttpClient;
struct HttpResponse;

class WebViewNavigator : public WebViewBackend {
public:
    static constexpr int MAX_REDIRECTS = 20;

    // Null: the shared HTTP client.
    explicit WebViewNavigator(HttpClient* client = nullptr);
    ~WebViewNavigator() override;

    void setHost(Host* host) override { _host = host; }
    void loadURL(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return _loading; }

private:
    void navigate(const std::string& url);
    void onAnswer(const std::string& url, const HttpResponse& response);
    void fail(const std::string& url, const std::string& reason);

    HttpClient* _client;
    Host* _host = nullptr;
    bool _loading = false;
    int _redirects = 0;
    // Answers of abandoned navigations (and of a destroyed navigator) are recognised and dropped.
    uint64_t _navigation = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The text of an HTML document's <title>, entities decoded and white space collapsed; empty if none.
std::string htmlTitle(const std::string& html);

}  // namespace engine
