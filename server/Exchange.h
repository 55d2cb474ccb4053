#pragma once
// One request and its answer as the server's code sees them, apart from the HTTP library: the
// handlers are plain functions of these, so tests call them without a socket.

#include <string>
#include <utility>
#include <vector>

namespace server {

struct ApiRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::string query;   // after "?", undecoded
    std::string body;
    std::string peer;  // the client's address (after X-Forwarded-For of a trusted proxy)
    bool bodyTooLarge = false;
};

struct ApiResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static ApiResponse json(int status, std::string body) {
        ApiResponse response;
        response.status = status;
        response.body = std::move(body);
        return response;
    }
    static ApiResponse redirect(const std::string& location) {
        ApiResponse response;
        response.status = 302;
        response.contentType = "text/plain";
        response.headers.emplace_back("Location", location);
        return response;
    }
    static ApiResponse html(int status, std::string body) {
        ApiResponse response;
        response.status = status;
        response.contentType = "text/html; charset=utf-8";
        response.body = std::move(body);
        return response;
    }
};

}  // namespace server
