#pragma once
// A web view backend driven by the test: it remembers what the view asked of it and loads nothing
// (no network), and the test answers with the host's callbacks. Installed for every web view that
// is created while a FakeWebViews lives.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/network/WebView.h"
#include "engine/network/WebViewBackend.h"

namespace testsupport {

class FakeWebViewBackend : public engine::WebViewBackend {
public:
    struct Record {
        std::vector<std::string> loads;
        int stops = 0;
        bool loading = false;
        bool visible = false;
        bool touchEnabled = true;
        bool scales = false;
        Host* host = nullptr;  // null once the backend is gone
        // The view's callbacks, as the real backends make them.
        bool shouldStart(const std::string& url) const { return host && host->backendShouldStartLoading(url); }
        void finish(const std::string& url) {
            loading = false;
            if (host) host->backendDidFinishLoading(url, "");
        }
        void fail(const std::string& url) {
            loading = false;
            if (host) host->backendDidFailLoading(url, "test");
        }
    };
    explicit FakeWebViewBackend(std::shared_ptr<Record> record) : _record(std::move(record)) {}
    ~FakeWebViewBackend() override { _record->host = nullptr; }
    void setHost(Host* host) override { _record->host = host; }
    void loadURL(const std::string& url) override {
        _record->loads.push_back(url);
        _record->loading = true;
    }
    void stopLoading() override {
        ++_record->stops;
        _record->loading = false;
    }
    bool isLoading() const override { return _record->loading; }
    void setScalesPageToFit(bool scales) override { _record->scales = scales; }
    void setVisible(bool visible) override { _record->visible = visible; }
    void setTouchEnabled(bool enabled) override { _record->touchEnabled = enabled; }

private:
    std::shared_ptr<Record> _record;
};

// While alive, every new web view gets a fake backend; `views` holds their records in order.
class FakeWebViews {
public:
    FakeWebViews() {
        engine::WebView::setBackendFactory([this] {
            views.push_back(std::make_shared<FakeWebViewBackend::Record>());
            return std::make_unique<FakeWebViewBackend>(views.back());
        });
    }
    ~FakeWebViews() { engine::WebView::setBackendFactory(nullptr); }
    FakeWebViews(const FakeWebViews&) = delete;
    FakeWebViews& operator=(const FakeWebViews&) = delete;

    std::vector<std::shared_ptr<FakeWebViewBackend::Record>> views;
};

}  // namespace testsupport
