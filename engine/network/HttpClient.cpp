/*
 * Runs HTTP transfers on one worker thread and hands their answers back to the thread that
 * dispatches them. send() keeps the callback in _callbacks and queues a Job under the same id; the
 * worker turns the job into a curl transfer and queues a Completed; dispatchResponses() matches
 * the id and runs the callback. The two threads meet only in Shared, whose mutex guards the
 * queues, the stop flags and the timeouts. Requests that cannot be sent skip the worker and are
 * answered with a failure at the next dispatch.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {

namespace {

constexpr long MAX_REDIRECTS = 5;
// Longest sleep of the worker when no socket is active; curl_multi_wakeup() ends it early.
constexpr int POLL_MILLISECONDS = 500;

// What the worker needs of a request; the callback stays on the main thread.
struct Job {
    uint64_t id = 0;
    std::string url;
    HttpRequest::Method method = HttpRequest::Method::GET;
    std::string body;
    bool followRedirects = true;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds totalTimeout{0};
};

struct Completed {
    uint64_t id = 0;
    HttpResponse response;
};

// curl's global setup must run once per process, before other curl calls, however many clients are
// constructed.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Owned jointly by the client and the worker, so a worker that outlives its client still has valid
// state. The worker reads the options without the mutex, which works because the timeouts, the
// only options changed after construction, reach it as copies inside each Job.
struct HttpClient::Shared {
    Options options;
    std::string noProxy;  // hosts reached without the environment's proxy
    std::mutex mutex;
    std::condition_variable workerFinishedSignal;
    std::deque<Job> incoming;
    std::deque<Completed> completed;
    bool stopping = false;
    bool workerFinished = false;
    // Atomic because onProgress() reads it during a transfer without holding the mutex.
    std::atomic<bool> abortTransfers{false};
    CURLM* multi = nullptr;  // created here, cleaned up by the worker under the mutex
};

namespace {

// curl holds raw pointers to this object and to its errorText, so it must keep its address until
// the easy handle is cleaned up. That is why the worker stores it through a unique_ptr.
struct Transfer {
    HttpClient::Shared* shared = nullptr;
    Job job;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Collects the body piece by piece, after curl has decoded any compression, so the limit applies
// to the unpacked size. With a limit of 100 and 90 bytes held, 10 more are accepted and 11 fail
// the transfer.
size_t onBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->shared->options.maxResponseBytes) {
        transfer->tooLarge = true;
        return 0;  // makes curl fail the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which finish()
// reports as "aborted".
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    return transfer->shared->abortTransfers.load() ? 1 : 0;
}

long millisecondsOf(std::chrono::milliseconds duration) { return static_cast<long>(duration.count()); }

// The environment's proxy exceptions plus the loopback addresses: a proxy never serves this machine.
std::string noProxyList() {
    const char* fromEnvironment = std::getenv("no_proxy");
    // The lower-case variable wins; an empty one counts as unset.
    if (!fromEnvironment || !fromEnvironment[0]) fromEnvironment = std::getenv("NO_PROXY");
    std::string list = fromEnvironment ? fromEnvironment : "";
    // The asterisk means "no proxy for any host" only when it stands alone, so nothing may be
    // appended to it.
    if (list == "*") return list;
    if (!list.empty()) list += ',';
    return list + "localhost,127.0.0.1,::1";
}

// Applies every option through one chain that stops at the first failure. On false the worker must
// not start the transfer, since a later setting, such as certificate checking or the size limit,
// may not have been applied.
bool configure(Transfer& transfer, const HttpClient::Shared& shared) {
    CURL* easy = transfer.easy;
    const Job& job = transfer.job;
    const std::string& caFile = shared.options.certificateAuthorityFile;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROXY, shared.noProxy.c_str()) == CURLE_OK;
    // Both settings are needed: this one covers the address requested, the next one the targets of
    // redirects, which could otherwise lead to other schemes curl supports.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // The value 2 demands that the certificate names the host being contacted.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // Sets the lowest accepted TLS version; newer ones can still be negotiated.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK;
    if (!caFile.empty()) ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    // Keeps curl from using signals for timeouts, which would be unsafe in a process with several
    // threads.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, millisecondsOf(job.connectTimeout)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, millisecondsOf(job.totalTimeout)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, job.followRedirects ? 1L : 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;  // every coding curl knows
    if (!shared.options.userAgent.empty()) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, shared.options.userAgent.c_str()) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    // Progress reporting is off by default; without this line onProgress() would not run and
    // shutdown could not abort a transfer through it.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer) == CURLE_OK;
    if (job.method == HttpRequest::Method::POST) {
        // Sets the method to POST with the default form content type; the body is copied.
        ok = ok &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size())) == CURLE_OK;
        // The size has to be set first, because curl copies that many bytes here. It also lets the
        // body contain zero bytes, where strlen would cut it short.
        ok = ok && curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, job.body.c_str()) == CURLE_OK;
    }
    return ok;
}

// Builds the response from a finished transfer. It must run before the easy handle is cleaned up,
// because the strings returned by curl_easy_getinfo belong to that handle.
HttpResponse finish(Transfer& transfer, CURLcode result) {
    HttpResponse response;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.responseCode);
    if (char* text = nullptr; curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text) {
        response.contentType = text;
    }
    if (char* text = nullptr; curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &text) == CURLE_OK && text) {
        response.redirectUrl = text;
    }
    if (char* text = nullptr; curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) {
        response.effectiveUrl = text;
    }
    if (result != CURLE_OK) {
        // Checked first, because curl itself reports only a generic write error when onBodyBytes()
        // refuses data.
        if (transfer.tooLarge) {
            response.errorBuffer =
                "answer longer than " + std::to_string(transfer.shared->options.maxResponseBytes) + " bytes";
        } else if (result == CURLE_ABORTED_BY_CALLBACK) {
            response.errorBuffer = "aborted";
        } else {
            response.errorBuffer = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(result);
        }
        // A status line may have arrived before the failure; without a complete answer it means nothing.
        response.responseCode = 0;
        return response;
    }
    response.body = std::move(transfer.body);
    // A complete answer with status 404 keeps its body but counts as failed, with "HTTP status
    // 404" as the reason.
    response.succeeded = response.responseCode >= 200 && response.responseCode <= 299;
    if (!response.succeeded) response.errorBuffer = "HTTP status " + std::to_string(response.responseCode);
    return response;
}

// Worker loop: take new jobs, start them, let curl advance all transfers, collect finished ones,
// then sleep until something happens. Only this thread drives the easy handles, and the mutex is
// held just for queue swaps, flag checks and the final cleanup.
void runWorker(std::shared_ptr<HttpClient::Shared> shared) {
    CURLM* multi = shared->multi;
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    auto complete = [&](uint64_t id, HttpResponse response) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->completed.push_back(Completed{id, std::move(response)});
    };
    while (true) {
        std::deque<Job> jobs;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stopping) break;
            // Taking the whole queue in one swap keeps the lock short, so send() is not held up
            // while handles are configured.
            jobs.swap(shared->incoming);
        }
        for (Job& job : jobs) {
            auto transfer = std::make_unique<Transfer>();
            transfer->shared = shared.get();
            transfer->job = std::move(job);
            transfer->easy = curl_easy_init();
            // A request that cannot be set up is still answered, otherwise its callback would stay
            // pending until shutdown.
            if (!transfer->easy || !configure(*transfer, *shared) ||
                curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                HttpResponse failed;
                failed.errorBuffer = "the request could not be set up";
                if (transfer->easy) curl_easy_cleanup(transfer->easy);
                complete(transfer->job.id, std::move(failed));
                continue;
            }
            // Copied first, because emplace's arguments are evaluated in no fixed order and the
            // transfer may be moved from before its handle is read.
            CURL* easy = transfer->easy;
            active.emplace(easy, std::move(transfer));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = active.find(message->easy_handle);
            if (it == active.end()) continue;
            Transfer& transfer = *it->second;
            // The result has to be read before curl_multi_remove_handle(), which invalidates the
            // message.
            HttpResponse response = finish(transfer, message->data.result);
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            complete(transfer.job.id, std::move(response));
            // Comes last, since it destroys the Transfer that the reference above points to.
            active.erase(it);
        }
        // Returns on socket activity, on a wakeup from send() or shutdown(), or after the poll
        // interval.
        curl_multi_poll(multi, nullptr, 0, POLL_MILLISECONDS, nullptr);
    }
    // The easy handles must be detached and freed before the Transfers they point into, and before
    // the multi handle.
    for (auto& [easy, transfer] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    active.clear();
    {
        // Freeing the handle and clearing the pointer under the mutex keeps send() from waking a
        // handle that is already gone.
        std::lock_guard<std::mutex> lock(shared->mutex);
        curl_multi_cleanup(multi);
        shared->multi = nullptr;
        shared->workerFinished = true;
    }
    shared->workerFinishedSignal.notify_all();
}

// Used without a lock, so the shared client must be created, used and destroyed on one thread.
HttpClient* g_sharedClient = nullptr;

// A function-local static is built on first use, so the value can be set before the file's other
// globals exist.
std::string& sharedUserAgent() {
    static std::string userAgent;
    return userAgent;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!g_sharedClient) {
        // The user agent is read only here; setting it later affects the next shared client, not
        // the current one.
        Options options;
        options.userAgent = sharedUserAgent();
        g_sharedClient = new HttpClient(options);
    }
    return g_sharedClient;
}

void HttpClient::destroyInstance() {
    delete g_sharedClient;
    g_sharedClient = nullptr;
}

void HttpClient::setSharedUserAgent(const std::string& userAgent) { sharedUserAgent() = userAgent; }

size_t HttpClient::dispatchSharedResponses() { return g_sharedClient ? g_sharedClient->dispatchResponses() : 0; }

// Everything the worker reads is filled in before the thread starts. If curl gives no multi
// handle, no thread is started and the client begins in the shut-down state, so send() answers
// with _unavailable.
HttpClient::HttpClient(const Options& options) : _shared(std::make_shared<Shared>()) {
    initialiseCurlOnce();
    _shared->options = options;
    _shared->noProxy = noProxyList();
    _shared->multi = curl_multi_init();
    if (!_shared->multi) {
        log("HttpClient: libcurl could not start; requests will fail");
        _shutDown = true;
        _unavailable = "the HTTP client could not start";
        return;
    }
    // Further transfers to the same host wait inside curl until a connection is free.
    curl_multi_setopt(_shared->multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
    _worker = std::thread(runWorker, _shared);
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::send(HttpRequest request) {
    if (_shutDown) {
        const uint64_t id = _nextId++;
        _callbacks.emplace(id, Pending{std::move(request.tag), std::move(request.callback)});
        _failedUnsent.push_back(id);
        return;
    }
    Job job;
    job.id = _nextId++;
    job.url = std::move(request.url);
    job.method = request.method;
    job.body = std::move(request.body);
    job.followRedirects = request.followRedirects;
    _callbacks.emplace(job.id, Pending{std::move(request.tag), std::move(request.callback)});
    std::lock_guard<std::mutex> lock(_shared->mutex);
    // Timeouts are copied into the job at this point, so a later setTimeouts() leaves queued
    // requests unchanged.
    job.connectTimeout = _shared->options.connectTimeout;
    job.totalTimeout = _shared->options.totalTimeout;
    _shared->incoming.push_back(std::move(job));
    // Without the wakeup an idle worker could take up to 500 ms to notice the job. The pointer is
    // null once the worker has cleaned up.
    if (_shared->multi) curl_multi_wakeup(_shared->multi);
}

size_t HttpClient::dispatchResponses() {
    size_t delivered = 0;
    // Requests sent by these callbacks wait for the next dispatch.
    std::vector<uint64_t> failed;
    failed.swap(_failedUnsent);
    for (uint64_t id : failed) {
        auto it = _callbacks.find(id);
        if (it == _callbacks.end()) continue;
        // The entry is moved out and erased before the call, because the callback may call send(),
        // which can rehash _callbacks and invalidate the iterator.
        Pending pending = std::move(it->second);
        _callbacks.erase(it);
        HttpResponse response;
        response.tag = std::move(pending.tag);
        response.errorBuffer = _unavailable;
        if (pending.callback) pending.callback(response);
        ++delivered;
    }
    // Tested after the loop as well as in the next one, because a callback above may itself have
    // called shutdown().
    if (_shutDown) return delivered;
    std::deque<Completed> arrived;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        // The callbacks run after the lock is released; send() takes the same non-recursive mutex,
        // so calling it from a callback would otherwise deadlock.
        arrived.swap(_shared->completed);
    }
    for (Completed& done : arrived) {
        if (_shutDown) break;  // a callback shut the client down
        auto it = _callbacks.find(done.id);
        if (it == _callbacks.end()) continue;
        Pending pending = std::move(it->second);
        _callbacks.erase(it);
        done.response.tag = std::move(pending.tag);
        if (pending.callback) pending.callback(done.response);
        ++delivered;
    }
    return delivered;
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->options.connectTimeout = connect;
    _shared->options.totalTimeout = total;
}

void HttpClient::shutdown() {
    _shutDown = true;
    if (_unavailable.empty()) _unavailable = "the HTTP client is shut down";
    if (_worker.joinable()) {
        std::unique_lock<std::mutex> lock(_shared->mutex);
        _shared->stopping = true;
        _shared->abortTransfers = true;
        _shared->incoming.clear();
        _shared->completed.clear();
        if (_shared->multi) curl_multi_wakeup(_shared->multi);
        // Waiting releases the mutex, which the worker needs for its last steps. The predicate
        // covers a worker that finished before the wait began, and spurious wakeups.
        bool finished = _shared->workerFinishedSignal.wait_for(lock, _shared->options.shutdownWait,
                                                               [&] { return _shared->workerFinished; });
        lock.unlock();
        if (finished) {
            _worker.join();
        } else {
            // The worker holds its own reference to the shared state, so it may finish later safely.
            log("HttpClient: transfers still running after %lld ms; not waiting any longer",
                static_cast<long long>(_shared->options.shutdownWait.count()));
            _worker.detach();
        }
    } else if (_shared->multi) {
        curl_multi_cleanup(_shared->multi);
        _shared->multi = nullptr;
    }
    // The answers of requests in flight are dropped; those that failed unsent still get theirs.
    std::unordered_map<uint64_t, Pending> unsent;
    // With ids 3 and 5 pending and only 5 in _failedUnsent, the callback of 3 is destroyed without
    // running and that of 5 waits for the next dispatch.
    for (uint64_t id : _failedUnsent) {
        if (auto it = _callbacks.find(id); it != _callbacks.end()) unsent.emplace(id, std::move(it->second));
    }
    _callbacks.swap(unsent);
}

// For "u:p@host/a?b=c" the cut at '?' leaves "u:p@host/a", and erasing through the '@' leaves
// "host/a".
std::string redactUrlForLog(const std::string& url) {
    std::string result = url.substr(0, url.find_first_of("?#"));
    size_t schemeEnd = result.find("://");
    size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    size_t authorityEnd = result.find('/', authorityStart);
    // Searching backwards from the first slash of the path finds the last '@' before it. A
    // password containing '@' is removed whole, and an '@' in the path stays.
    size_t at = result.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart) result.erase(authorityStart, at + 1 - authorityStart);
    return result;
}

}  // namespace engine
