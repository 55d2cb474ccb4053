/*
 * Puts cpp-httplib in front of RecordServer: requests become ApiRequests for handle(), and its
 * ApiResponse is copied back. bind() builds the server with its handlers and takes the port, then
 * serve() blocks in the listening loop while stop() comes from another thread. Those two meet
 * through the atomics _stopRequested and _finished, which cover a stop that comes before the loop
 * has begun.
 */
#include "HttpFrontend.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "Log.h"
#include "RecordServer.h"
#include "ServerSettings.h"

namespace server {

namespace {

// The library listens with a backlog of 5 (fixed in its build): connections that arrive together
// beyond that wait for the client's SYN retry, a second or more. Listening again on the bound socket
// widens the backlog.
template <class Base>
class WideBacklog : public Base {
public:
    using Base::Base;
    // svr_sock_ is a protected member of the library's server, hence the derived class; it holds a
    // usable socket only after a successful bind.
    void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// The forwarded address counts only when the connection itself comes from a listed proxy, since a
// direct client can send that header too.
std::string clientAddress(const httplib::Request& request, const ServerSettings& settings) {
    const auto& proxies = settings.trustedProxies;
    if (std::find(proxies.begin(), proxies.end(), request.remote_addr) == proxies.end() ||
        !request.has_header("X-Forwarded-For")) {
        return request.remote_addr;
    }
    // The proxy appends the address it saw last; anything before it the client may have written.
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    // With "a, b" the text after the last comma is " b", trimmed below to "b".
    const size_t comma = forwarded.rfind(',');
    std::string address = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    // A value of spaces only becomes empty here; the second erase then gets npos + 1, which is 0,
    // and the connection's address is used instead.
    address.erase(0, address.find_first_not_of(' '));
    address.erase(address.find_last_not_of(' ') + 1);
    return address.empty() || address.size() > 64 ? request.remote_addr : address;
}

void answer(const ApiResponse& response, httplib::Response& out) {
    out.status = response.status;
    for (const auto& [name, value] : response.headers) out.set_header(name, value);
    out.set_content(response.body, response.contentType);
}

}  // namespace

// Both references are kept, so the server and the settings must outlive this object.
HttpFrontend::HttpFrontend(RecordServer& server, const ServerSettings& settings, bool accessLog)
    : _server(server), _settings(settings), _accessLog(accessLog) {}

// Defined here because unique_ptr needs the complete httplib::Server, which the header only
// declares.
HttpFrontend::~HttpFrontend() = default;

bool HttpFrontend::bind(std::string& error) {
    // _http keeps only the base type, which has no widenBacklog(), so the call is captured before
    // the move. The raw pointer stays good because moving a unique_ptr does not move the object.
    std::function<void()> widenBacklog;
    if (!_settings.tlsCertificate.empty()) {
        auto tls = std::make_unique<WideBacklog<httplib::SSLServer>>(_settings.tlsCertificate.c_str(),
                                                                     _settings.tlsKey.c_str());
        if (!tls->is_valid()) {
            error = "can't use the TLS certificate " + _settings.tlsCertificate + " with its key";
            return false;
        }
        widenBacklog = [server = tls.get()] { server->widenBacklog(); };
        _http = std::move(tls);
    } else {
        auto plain = std::make_unique<WideBacklog<httplib::Server>>();
        widenBacklog = [server = plain.get()] { server->widenBacklog(); };
        _http = std::move(plain);
    }
    const int threads = _settings.threads;
    _http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    _http->set_tcp_nodelay(true);
    _http->set_keep_alive_max_count(static_cast<size_t>(_settings.keepAliveRequests));
    // An idle kept-alive connection holds a pool thread, so it is let go after 2 seconds.
    _http->set_keep_alive_timeout(2);
    _http->set_read_timeout(10, 0);
    _http->set_write_timeout(10, 0);
    _http->set_payload_max_length(_settings.maxBodyBytes);

    auto get = [this](const httplib::Request& request, httplib::Response& response) {
        ApiRequest exchange;
        exchange.method = request.method;
        exchange.path = request.path;
        // The query is cut raw from the target, so it is still percent-encoded: "/a?x=%41" passes
        // on "x=%41".
        const size_t question = request.target.find('?');
        if (question != std::string::npos) exchange.query = request.target.substr(question + 1);
        exchange.peer = clientAddress(request, _settings);
        answer(_server.handle(exchange), response);
    };
    // Bodies are read here rather than by the library, which would decode forms itself and cap them
    // at 8 KiB.
    auto post = [this](const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader) {
        ApiRequest exchange;
        exchange.method = request.method;
        exchange.path = request.path;
        exchange.peer = clientAddress(request, _settings);
        const size_t limit = _settings.maxBodyBytes;
        const bool complete = reader([&](const char* data, size_t length) {
            // Checked before the append, so the kept body never passes the limit: with a limit of
            // 10 and 8 bytes held, a chunk of 3 stops the reading.
            if (exchange.body.size() + length > limit) {
                exchange.bodyTooLarge = true;
                return false;
            }
            exchange.body.append(data, length);
            return true;
        });
        // The library refuses a declared length over the cap before reading anything.
        if (!complete && request.get_header_value<uint64_t>("Content-Length") > limit) exchange.bodyTooLarge = true;
        // The body broke off for a reason other than its size, so handle() is not called with half
        // a request.
        if (!complete && !exchange.bodyTooLarge) {
            response.status = 400;
            response.set_content("{\"error\":\"the request body is incomplete\"}", "application/json");
            return;
        }
        if (exchange.bodyTooLarge) exchange.body.clear();
        answer(_server.handle(exchange), response);
    };
    _http->Get(".*", get);
    // DELETE and OPTIONS share this handler, so a body sent with them is not passed on.
    _http->Delete(".*", get);
    _http->Options(".*", get);
    _http->Post(".*", post);
    _http->Put(".*", post);
    _http->Patch(".*", post);
    _http->set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        logError("%s %s: unexpected failure", request.method.c_str(), request.path.c_str());
        response.status = 500;
        response.set_content("{\"error\":\"internal error\"}", "application/json");
    });

    if (_accessLog) {
        _http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            logInfo("%s %s %d %s", request.method.c_str(), request.path.c_str(), response.status,
                    request.remote_addr.c_str());
        });
    }

    if (_settings.listenPort == 0) {
        _port = _http->bind_to_any_port(_settings.listenHost);
        if (_port <= 0) {
            error = "can't listen on " + _settings.listenHost;
            return false;
        }
    } else {
        if (!_http->bind_to_port(_settings.listenHost, _settings.listenPort)) {
            error = "can't listen on " + _settings.listenHost + ":" + std::to_string(_settings.listenPort);
            return false;
        }
        _port = _settings.listenPort;
    }
    widenBacklog();
    return true;
}

void HttpFrontend::serve() {
    // A stop requested earlier skips listening altogether; _finished is set either way so that
    // stop() can end its wait.
    if (_http && !_stopRequested) _http->listen_after_bind();
    _finished = true;
}

void HttpFrontend::stop() {
    // Set before the loop, so a serve() that starts later sees it. Once bind() has created _http,
    // the wait ends only when serve() has run, so serve() must be called on another thread.
    _stopRequested = true;
    // The library ignores a stop that comes before it listens: ask until serve() has returned.
    while (_http && !_finished) {
        _http->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace server
