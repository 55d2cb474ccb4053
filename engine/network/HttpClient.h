#pragma once
// The HTTP client. Transfers run on a worker thread (libcurl); their answers wait until the frame loop
// calls dispatchResponses(), which runs each request's callback on the main thread. TLS certificates
// and host names are always verified; there is no switch to turn that off.
//
// Request bodies and the query part of addresses carry tokens: nothing here logs them, and logs
// elsewhere should pass addresses through redactUrlForLog().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

struct HttpResponse {
    std::string tag;
    // The transfer completed with a status of 200 to 299.
    bool succeeded = false;
    // HTTP status of the answer; 0 when none arrived (no connection, timeout, garbage).
    long responseCode = 0;
    std::string body;
    // Why the request failed (connection error, timeout, "HTTP status 404"); empty on success.
    std::string errorBuffer;
    std::string contentType;
    // Absolute target of a redirect that was not followed (requests with followRedirects off).
    std::string redirectUrl;
    // The address last requested (after followed redirects).
    std::string effectiveUrl;
};

struct HttpRequest {
    enum class Method { GET, POST };

    std::string url;
    Method method = Method::GET;
    // POST: the form body, sent as application/x-www-form-urlencoded.
    std::string body;
    // Copied into the response; lets the caller tell answers apart.
    std::string tag;
    // Runs on the main thread, from dispatchResponses(). For a request in flight when shutdown() is
    // called, it never runs.
    std::function<void(const HttpResponse&)> callback;
    // Follow up to 5 redirects (http and https only); off, a 3xx answer comes back with redirectUrl.
    bool followRedirects = true;
};

class HttpClient {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{10'000};
        // Whole transfer, connection included.
        std::chrono::milliseconds totalTimeout{30'000};
        // Longer answers fail (so a hostile server cannot fill memory).
        size_t maxResponseBytes = 16 * 1024 * 1024;
        // PEM bundle of certificate authorities used instead of the system's (a self-hosted record
        // server); empty: the system's. Verification stays on either way.
        std::string certificateAuthorityFile;
        // How long shutdown() waits for the worker before leaving it behind.
        std::chrono::milliseconds shutdownWait{2'000};
        // Sent with every request (the product's name); empty: none.
        std::string userAgent;
    };

    // The shared client, created on first use.
    static HttpClient* getInstance();
    // The user agent of the shared client created next (the application sets the product's).
    static void setSharedUserAgent(const std::string& userAgent);
    // Shuts the shared client down and destroys it (at quit).
    static void destroyInstance();
    // The frame loop's hook: dispatches the shared client's answers; does nothing (and starts no
    // worker) while nobody has used the shared client.
    static size_t dispatchSharedResponses();

    explicit HttpClient(const Options& options);
    HttpClient() : HttpClient(Options{}) {}
    ~HttpClient();  // shutdown()
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request; its callback runs from a later dispatchResponses(). After shutdown(), or when
    // libcurl could not start, nothing is sent: the callback gets a failed response (status 0, the
    // error text says why) from the next dispatchResponses(), so that nobody waits for an answer.
    void send(HttpRequest request);

    // Main thread: runs the callbacks of every answer that arrived, in order of arrival, after those of
    // the requests that failed without being sent. Returns how many ran.
    size_t dispatchResponses();

    // Requests sent whose callback has not run yet.
    size_t getPendingCount() const { return _callbacks.size(); }

    // Applies to requests sent from now on.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // Aborts every transfer, drops the answers not yet dispatched (their callbacks never run) and stops
    // the worker, waiting at most Options::shutdownWait. Safe to call twice. Requests sent afterwards
    // fail at once (see send()).
    void shutdown();
    bool isShutDown() const { return _shutDown; }

    struct Shared;  // state shared with the worker thread

private:
    std::shared_ptr<Shared> _shared;
    std::thread _worker;
    bool _shutDown = false;
    std::string _unavailable;  // why requests fail without being sent; set with _shutDown
    uint64_t _nextId = 1;
    struct Pending {
        std::string tag;
        std::function<void(const HttpResponse&)> callback;
    };
    // Main thread only, keyed by request id: callbacks never reach the worker, so whatever they
    // hold is also released on the main thread.
    std::unordered_map<uint64_t, Pending> _callbacks;
    // Main thread only: requests answered with a failure without being sent, oldest first.
    std::vector<uint64_t> _failedUnsent;
};

// The address without its query, fragment and user information, for log lines.
std::string redactUrlForLog(const std::string& url);

}  // namespace engine
