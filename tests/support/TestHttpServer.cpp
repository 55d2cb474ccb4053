/*
 * Serves canned HTTP answers on the loopback interface so that client code can be tested without a
 * network. One thread accepts connections and starts a further thread for each; that thread reads
 * a single request, records it, answers as the route for its path says and closes the connection.
 * Routes, recorded requests and the stop flag are shared between threads under one mutex. The
 * server ends when stop() is called or its lifetime runs out, and threads are joined only in
 * stop().
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr size_t MAX_HEADER_BYTES = 64 * 1024;
constexpr size_t MAX_BODY_BYTES = 4 * 1024 * 1024;
constexpr size_t MAX_CONNECTIONS = 256;

std::string reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// send may take only part of the bytes, so the loop continues from where it stopped. MSG_NOSIGNAL
// turns a vanished peer into an error return, where the default SIGPIPE would end the whole test
// program. On an error the rest is dropped silently.
void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

std::string lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads one request; false when the peer sent nothing usable before closing or timing out.
bool readRequest(int fd, ReceivedRequest& request) {
    std::string data;
    size_t headerEnd = std::string::npos;
    char buffer[4096];
    // A recv returns whatever has arrived, so the blank line may be split across two reads.
    // Searching all the data collected so far still finds it.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > MAX_HEADER_BYTES) return false;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
    // "/a?b=1", which split into path "/a" and query "b=1".
    size_t space2 = requestLine.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos) return false;
    request.method = requestLine.substr(0, space1);
    std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? "" : target.substr(question + 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            // Names are stored in lower case so that lookups ignore the sender's spelling. A
            // repeated header overwrites the earlier value, and a line without a colon is skipped.
            request.headers[lower(line.substr(0, colon))] =
                valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        pos = end + 2;
    }
    size_t contentLength = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
        // Text that is not a number gives 0, meaning no body, and a value too large for the type
        // becomes the maximum, which the limit below rejects.
        contentLength = std::strtoul(it->second.c_str(), nullptr, 10);
    }
    if (contentLength > MAX_BODY_BYTES) return false;
    // The reads for the header may already have brought in part of the body, so it starts with
    // what follows the 4-byte blank line.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    // Cuts off anything received beyond the announced length. A request without Content-Length
    // therefore ends up with an empty body.
    request.body.resize(contentLength);
    return true;
}

}  // namespace

TestHttpServer::TestHttpServer(std::chrono::milliseconds lifetime)
    : _deadline(std::chrono::steady_clock::now() + lifetime) {
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) throw std::runtime_error("TestHttpServer: no socket");
    int yes = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so servers can run side by side. getsockname then
    // tells which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listenFd, 64) != 0 ||
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_listenFd);
        throw std::runtime_error("TestHttpServer: cannot listen on 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
    // Started last, because the new thread uses the listening socket at once.
    _acceptThread = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() { stop(); }

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

// Can be called while the server is running. A second route for the same path replaces the first
// and applies to requests looked up from then on.
void TestHttpServer::route(const std::string& path, Route route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes[path] = std::move(route);
}

TestHttpServer::Route TestHttpServer::redirect(int status, const std::string& location) {
    Route route;
    route.status = status;
    route.body = "moved";
    route.headers.emplace_back("Location", location);
    return route;
}

TestHttpServer::Route TestHttpServer::page(const std::string& body, const std::string& contentType) {
    Route route;
    route.body = body;
    route.contentType = contentType;
    return route;
}

TestHttpServer::Route TestHttpServer::misbehave(Behaviour behaviour) {
    Route route;
    route.behaviour = behaviour;
    return route;
}

std::vector<ReceivedRequest> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

// Turns true at the deadline even if nobody called stop(). It takes the mutex itself, so it must
// not be called by a thread that already holds it.
bool TestHttpServer::stopped() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _stopping || std::chrono::steady_clock::now() >= _deadline;
}

// The order matters. The flag is set under the lock so that a waiting connection cannot miss it,
// and the lock is released before the joins because the threads need it to finish. The accept
// thread is joined first, since it is the one adding to _connections. A second call finds nothing
// left to do.
void TestHttpServer::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _stopSignal.notify_all();
    if (_acceptThread.joinable()) _acceptThread.join();
    for (std::thread& connection : _connections) connection.join();
    _connections.clear();
    if (_listenFd >= 0) ::close(_listenFd);
    _listenFd = -1;
}

void TestHttpServer::acceptLoop() {
    while (!stopped()) {
        pollfd entry{_listenFd, POLLIN, 0};
        // Waits at most 50 ms, so the loop soon notices a stop even when nobody connects.
        if (::poll(&entry, 1, 50) <= 0) continue;
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Finished threads stay in the list until stop(), so the limit counts all connections
        // accepted so far, not just the open ones. The 257th is closed without an answer.
        if (_connections.size() >= MAX_CONNECTIONS) {
            ::close(fd);
            continue;
        }
        _connections.emplace_back([this, fd] { serve(fd); });
    }
}

void TestHttpServer::serve(int fd) {
    timeval timeout{2, 0};  // a silent client cannot hold a connection thread for long
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ReceivedRequest request;
    if (!readRequest(fd, request)) {
        ::close(fd);
        return;
    }
    Route route;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Recorded before anything is sent, so a client that has its answer can rely on requests()
        // containing the request.
        _requests.push_back(request);
        auto it = _routes.find(request.path);
        if (it != _routes.end()) {
            // A copy, so the answer can be sent without holding the lock while route() changes the
            // table.
            route = it->second;
        } else {
            route.status = 404;
            route.body = "<html><head><title>Not found</title></head><body>no such page</body></html>";
            route.contentType = "text/html";
        }
    }
    // The length is a parameter rather than the body's size so that PARTIAL_BODY can announce more
    // than it sends.
    auto head = [&](size_t contentLength) {
        std::string text = "HTTP/1.1 " + std::to_string(route.status) + " " + reasonOf(route.status) + "\r\n";
        text += "Content-Type: " + route.contentType + "\r\n";
        text += "Content-Length: " + std::to_string(contentLength) + "\r\n";
        for (const auto& [name, value] : route.headers) text += name + ": " + value + "\r\n";
        text += "Connection: close\r\n\r\n";
        return text;
    };
    switch (route.behaviour) {
        case Behaviour::ANSWER:
            sendAll(fd, head(route.body.size()) + route.body);
            break;
        case Behaviour::GARBAGE:
            sendAll(fd, "\x01\xff\x02 this is not HTTP at all\r\n\r\n\x7f");
            break;
        case Behaviour::CLOSE_EARLY:
            break;
        case Behaviour::PARTIAL_BODY:
            // Promises 1000 bytes and sends 20; the close below then cuts the client off in
            // mid-body.
            sendAll(fd, head(1000) + "only the first bytes");
            break;
        case Behaviour::NEVER_ANSWER: {
            std::unique_lock<std::mutex> lock(_mutex);
            // The wait gives up the mutex while it sleeps, so other connections carry on. It holds
            // the mutex again when the condition is tested, which is why that reads _stopping
            // directly instead of calling stopped().
            _stopSignal.wait_until(lock, _deadline, [&] { return _stopping; });
            break;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// The port field stays 0, so bind picks a free port, and its number is read back before the socket
// is closed.
int TestHttpServer::closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);  // never listened: connections are refused
    return ntohs(address.sin_port);
}

}  // namespace testsupport
