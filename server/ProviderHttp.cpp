/*
 * Sends one GET or POST to a provider and returns either a status with a body or the reason there
 * is none. Both public calls go through send(), which checks the address, sets up a fresh client
 * and collects the answer under a size cap. Failures come back in the reply, with status 0.
 */
#include "ProviderHttp.h"

#include <httplib.h>

#include "Url.h"

namespace server {

ProviderReply ProviderHttp::get(const std::string& url, const Headers& headers) const {
    return send(false, url, {}, headers);
}

ProviderReply ProviderHttp::postForm(const std::string& url, const std::string& form, const Headers& headers) const {
    return send(true, url, form, headers);
}

ProviderReply ProviderHttp::send(bool post, const std::string& url, const std::string& form,
                                 const Headers& headers) const {
    ProviderReply reply;
    const auto target = Url::parse(url);
    if (!target || (target->scheme != "https" && !target->isLoopback())) {
        reply.failure = "provider address refused";
        return reply;
    }
    httplib::Client client(target->origin());
    if (target->scheme == "https") {
        client.enable_server_certificate_verification(true);
        if (!_caFile.empty()) client.set_ca_cert_path(_caFile.c_str());
    }
    client.set_connection_timeout(TIMEOUT_SECONDS, 0);
    client.set_read_timeout(TIMEOUT_SECONDS, 0);
    client.set_write_timeout(TIMEOUT_SECONDS, 0);
    // Only the given URL passed the scheme check above, so a redirect is handed back as its 3xx
    // status instead of being followed.
    client.set_follow_location(false);
    httplib::Headers sent;
    for (const auto& [name, value] : headers) sent.emplace(name, value);
    const std::string path = target->path + (target->query.empty() ? "" : "?" + target->query);
    std::string body;
    bool tooLong = false;
    auto receive = [&](const char* data, size_t length) {
        // Checked before appending, so `body` never exceeds the cap. Returning false makes httplib
        // abort the transfer.
        if (body.size() + length > MAX_ANSWER_BYTES) {
            tooLong = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    auto run = [&]() -> httplib::Result {
        if (!post) return client.Get(path, sent, receive);
        // The request is built by hand to attach the same capped receiver to a POST.
        httplib::Request request;
        request.method = "POST";
        request.path = path;
        request.headers = sent;
        request.body = form;
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
        request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            return receive(data, length);
        };
        return client.send(request);
    };
    const httplib::Result result = run();
    // Comes before the result test, because an aborted transfer also counts as a failed result and
    // would be reported as no answer.
    if (tooLong) {
        reply.failure = "the provider's answer is too long";
    } else if (!result) {
        reply.failure = "no answer from " + target->origin() + " (" + httplib::to_string(result.error()) + ")";
    } else {
        reply.status = result->status;
        reply.body = std::move(body);
    }
    return reply;
}

}  // namespace server
