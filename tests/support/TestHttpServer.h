#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port. Each path answers as its route
// says, including the ways a bad server misbehaves. One connection per request ("Connection: close").
// It stops when destroyed, and by itself once its lifetime is over, so a test can never hang on it.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct ReceivedRequest {
    std::string method;
    std::string path;                            // without the query
    std::string query;                           // after '?', empty when there is none
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class TestHttpServer {
public:
    enum class Behaviour {
        ANSWER,        // a complete answer
        GARBAGE,       // bytes that are no HTTP answer, then close
        CLOSE_EARLY,   // close without sending anything
        PARTIAL_BODY,  // promise a longer body than is sent, then close
        NEVER_ANSWER,  // keep the connection open and silent until the server stops
    };
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;
        Behaviour behaviour = Behaviour::ANSWER;
    };

    explicit TestHttpServer(std::chrono::milliseconds lifetime = std::chrono::seconds(30));
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return _port; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;

    // Paths without a route answer 404.
    void route(const std::string& path, Route route);
    static Route redirect(int status, const std::string& location);
    static Route page(const std::string& body, const std::string& contentType = "text/html");
    static Route misbehave(Behaviour behaviour);

    std::vector<ReceivedRequest> requests() const;
    void stop();

    // A port of 127.0.0.1 where nothing listens (it was bound and released just now).
    static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);
    bool stopped() const;

    int _listenFd = -1;
    int _port = 0;
    std::chrono::steady_clock::time_point _deadline;
    mutable std::mutex _mutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
    std::map<std::string, Route> _routes;
    std::vector<ReceivedRequest> _requests;
    std::vector<std::thread> _connections;
    std::thread _acceptThread;
};

}  // namespace testsupport
