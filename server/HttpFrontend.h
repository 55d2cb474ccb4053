#pragma once
// The HTTP(S) side: cpp-httplib's server with a pool of request threads in front of a RecordServer.
// Bodies are read here up to the body cap (a longer one is answered 413 unread), addresses of
// clients behind a trusted proxy come from X-Forwarded-For, and a stop lets every request in flight
// finish before serve() returns.

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server {

class RecordServer;
struct ServerSettings;

class HttpFrontend {
public:
    // `accessLog`: a log line per request (method, path, status; never the query or body).
    HttpFrontend(RecordServer& server, const ServerSettings& settings, bool accessLog = false);
    ~HttpFrontend();

    // Binds the listening socket; false with `error`. Then port() is the port bound.
    [[nodiscard]] bool bind(std::string& error);
    int port() const { return _port; }
    // Serves until stop(); returns once the requests in flight are answered.
    void serve();
    // From any thread, also before serve() has begun to listen; returns once serve() has returned.
    void stop();

private:
    RecordServer& _server;
    const ServerSettings& _settings;
    bool _accessLog;
    std::unique_ptr<httplib::Server> _http;
    int _port = 0;
    std::atomic<bool> _stopRequested{false};
    std::atomic<bool> _finished{false};
};

}  // namespace server
