/*
 * Launches the helper process on the first load, then turns backend calls into outgoing protocol
 * lines and incoming lines into host callbacks. loadURL starts a helper when no socket is open,
 * and startHelper replays the stored visibility, touch and placement state, so setters may be
 * called before one exists. Each update flushes unsent bytes, reads replies and recomputes the
 * placement. Loads and stops raise a shared navigation number, which lets handle discard replies
 * to abandoned loads. A host callback may destroy the backend, so code that continues after one
 * first checks a weak pointer to _alive. Helpers that are slow to exit pass to a process-wide
 * reaper.
 */
#include "engine/network/WebViewBrowser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/OptionParser.h"
#include "engine/network/HttpClient.h"

extern char** environ;

namespace engine {

namespace protocol = webview_protocol;

namespace {

// The socket's number inside the helper, the first one after the three standard streams; the
// helper learns it from its --fd argument.
constexpr int HELPER_FD = 3;
// How long an ended helper may take to go before it is killed.
constexpr auto HELPER_GRACE = std::chrono::seconds(3);

// Helpers that were told to end and have not been waited for yet. Reaped without blocking from every
// browser's update; the ones left at exit are killed, so none outlives the game.
struct Ending {
    pid_t pid;
    std::chrono::steady_clock::time_point deadline;
};

class Reaper {
public:
    ~Reaper() {
        for (const Ending& ending : _ending) {
            ::kill(ending.pid, SIGKILL);
            ::waitpid(ending.pid, nullptr, 0);
        }
    }
    void add(pid_t pid) { _ending.push_back({pid, std::chrono::steady_clock::now() + HELPER_GRACE}); }
    void reap() {
        const auto now = std::chrono::steady_clock::now();
        // An entry leaves the list once its process is collected or waitpid reports an error. One
        // still running past its deadline is killed, and the blocking wait then collects it at
        // once instead of leaving a zombie.
        std::erase_if(_ending, [now](const Ending& ending) {
            if (::waitpid(ending.pid, nullptr, WNOHANG) != 0) return true;
            if (now < ending.deadline) return false;
            ::kill(ending.pid, SIGKILL);
            ::waitpid(ending.pid, nullptr, 0);
            return true;
        });
    }

private:
    std::vector<Ending> _ending;
};

// Shared by the browsers of the process, because a helper can outlast the view that started it.
// The static is destroyed at normal exit, which is when the remaining helpers are killed.
Reaper& reaper() {
    static Reaper instance;
    return instance;
}

std::string flag(bool on) { return on ? "1" : "0"; }

}  // namespace

WebViewBrowser::WebViewBrowser(Settings settings) : _settings(std::move(settings)) {}

// Destroying _alive with the other members expires the weak pointers held by calls still on the
// stack, which is how they learn to return without touching members. endHelper calls no host
// callback, so nothing re-enters a half-destroyed object.
WebViewBrowser::~WebViewBrowser() {
    *_alive = false;
    endHelper();
}

// The path must be absolute, so the result does not depend on the working directory. The
// regular-file test is needed because directories usually pass the X_OK check too.
bool WebViewBrowser::isHelperInstalled(const std::string& path) {
    struct stat info {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// An unreadable link gives an empty path, which isHelperInstalled rejects, so the caller needs no
// separate error check.
std::string WebViewBrowser::defaultHelperPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (self.parent_path() / "inkstride-webview").string();
}

// Checks the files first, then creates the socket pair, spawns the helper and queues its opening
// lines. False means that no helper is connected, and loadURL turns that into a failed load.
bool WebViewBrowser::startHelper() {
    // Views that start no helper return early from update only after reaping, but with no view at
    // all nothing reaps; doing it here also clears leftovers before another process is added.
    reaper().reap();
    if (!isHelperInstalled(_settings.helperPath)) {
        log("WebView: the browser helper is not installed");
        return false;
    }
    if (_settings.dataFolder.empty() || _settings.dataFolder[0] != '/' ||
        !protocol::makePrivateFolder(_settings.dataFolder)) {
        log("WebView: cannot make the browser's private data folder");
        return false;
    }
    int ends[2];
    // Both ends are close-on-exec, so the helper inherits just the copy made under HELPER_FD. An
    // extra copy of the game's end in the helper would keep it from seeing the end of the stream.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // dup2 onto the same number would keep close-on-exec set: the helper's end must be another number.
    if (ends[1] == HELPER_FD) {
        // Asks for the lowest free number from 4 upwards, so the later dup2 onto 3 is a real copy,
        // and that copy loses the close-on-exec flag.
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, HELPER_FD + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);  // what it prints goes to the game's error output
    // If the game's own end happens to be number 3, this replaces it in the child only; the game's
    // descriptor stays open.
    posix_spawn_file_actions_adddup2(&actions, ends[1], HELPER_FD);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The attribute copies the set, so the same variable can be reused below. The empty mask
    // matters because blocked signals are inherited across exec.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default in case
    // the game ignores it.
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string path = _settings.helperPath;
    std::string fdOption = "--fd";
    std::string fdNumber = std::to_string(HELPER_FD);
    char* argv[] = {path.data(), fdOption.data(), fdNumber.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (ends[1] < 0 || spawned != 0) {
        ::close(ends[0]);
        log("WebView: cannot start the browser helper: %s", std::strerror(spawned));
        return false;
    }
    _pid = pid;
    _socket = ends[0];
    ::fcntl(_socket, F_SETFL, ::fcntl(_socket, F_GETFL) | O_NONBLOCK);
    // Nothing of a previous helper may leak into this one: neither half a received line nor unsent
    // bytes. Clearing _frameSent makes sendPlacement send zoom and frame even when they equal the
    // last values.
    _reader = protocol::LineReader();
    _outgoing.clear();
    _greeted = false;
    _frameSent = false;
    std::error_code error;
    // The existence of the folder is itself the record that data is kept; setKeepsSiteData creates
    // or removes it while no helper runs.
    const bool kept = std::filesystem::is_directory(siteDataFolder(_settings.dataFolder), error);
    const auto timeout = std::max<int64_t>(1, _settings.decisionTimeout.count());
    // The opening lines go out without waiting for the helper's hello. They are queued in this
    // order, with the settings before the state, and the load line follows once loadURL continues.
    send({"open", {std::to_string(_settings.window), flag(kept), std::to_string(timeout), _settings.dataFolder}});
    send({"input", {flag(_touchEnabled)}});
    sendPlacement();
    send({"show", {flag(_visible)}});
    return _socket >= 0;
}

// Ends the helper without telling the host and leaves _loading as it is, so the destructor can use
// it. The close line gets one attempt; bytes the socket does not take now are dropped.
void WebViewBrowser::endHelper() {
    if (_socket >= 0) {
        send({"close", {}});
        ::close(_socket);  // the helper also ends when it reads the end of the stream
        _socket = -1;
    }
    if (_pid > 0) {
        // Zero means the process is still running, so the reaper takes over the wait. Any other
        // result has already collected it or found nothing to collect.
        if (::waitpid(_pid, nullptr, WNOHANG) == 0) reaper().add(_pid);
        _pid = -1;
    }
}

// Without a helper the line is dropped, which is why setters store their value first and
// startHelper sends it again. Lines are appended to _outgoing, so a new one cannot overtake or
// split one that was partly written.
void WebViewBrowser::send(const protocol::Message& message) {
    if (_socket < 0) return;
    const std::string line = protocol::encode(message);
    if (line.empty()) {
        log("WebView: a %s line for the browser is too long and was not sent", message.command.c_str());
        return;
    }
    _outgoing += line;
    flush();
}

void WebViewBrowser::flush() {
    while (_socket >= 0 && !_outgoing.empty()) {
        // MSG_NOSIGNAL turns a write to a dead helper into an error; otherwise SIGPIPE could end
        // the game.
        const ssize_t n = ::send(_socket, _outgoing.data(), _outgoing.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest goes at the next frame
        if (n <= 0) return;  // the helper is gone: reading finds the end of the stream
        // A stream socket may take only part of the data: if 40 of 100 bytes went out, the other
        // 60 stay at the front for the next attempt.
        _outgoing.erase(0, static_cast<size_t>(n));
    }
}

void WebViewBrowser::loadURL(const std::string& url) {
    // Raised before anything can fail or be sent, so replies to the previous load are stale from
    // here on.
    ++_navigation;
    _url = url;
    _loading = true;
    if (_socket < 0 && !startHelper()) {
        failHere(url, "the browser cannot be started");
        return;
    }
    const protocol::Message load{"load", {std::to_string(_navigation), url}};
    // send only logs a line that is too long, and the host would then wait for a result that never
    // comes; checking first turns it into a reported failure.
    if (protocol::encode(load).empty()) {
        failHere(url, "the address is too long");
        return;
    }
    send(load);
}

// Runs the host's callbacks inside the loadURL call itself. A refused address ends quietly,
// without a failure callback, and _loading is cleared before the failure is reported, so the host
// may start another load from there.
void WebViewBrowser::failHere(const std::string& url, const std::string& reason) {
    // Asked about like any address, and failed like one that cannot be reached.
    std::weak_ptr<bool> alive = _alive;
    const bool allowed = _host && _host->backendShouldStartLoading(url);
    if (alive.expired()) return;
    _loading = false;
    if (allowed && _host) _host->backendDidFailLoading(url, reason);
}

void WebViewBrowser::stopLoading() {
    // Taking a new number makes late replies stale: after load 1 and a stop numbered 2, a finish
    // carrying 1 is ignored.
    ++_navigation;
    _loading = false;
    send({"stop", {std::to_string(_navigation)}});
}

void WebViewBrowser::setScalesPageToFit(bool scales) {
    _scalesPageToFit = scales;
    sendPlacement();
}

void WebViewBrowser::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    send({"show", {flag(visible)}});
}

void WebViewBrowser::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    send({"input", {flag(enabled)}});
}

void WebViewBrowser::setFrame(const Rect& frame) {
    _designFrame = frame;
    sendPlacement();
}

// Sends only what changed since the last call, so it can run every frame. With no helper it
// returns before touching _frameSent, and the first call for a new helper sends both lines.
void WebViewBrowser::sendPlacement() {
    if (_socket < 0) return;
    Rect pixels = _settings.toWindowPixels ? _settings.toWindowPixels(_designFrame) : _designFrame;
    // The limit keeps the conversion to long in range, and whole numbers of this size are exact in
    // a float, so the comparison with _sentFrame is reliable.
    const auto round = [](float value) { return std::lround(std::clamp(value, -100000.f, 100000.f)); };
    const long left = round(pixels.origin.x);
    const long top = round(pixels.origin.y);
    // Edges are rounded, not the width: left 10.4 and width 20.4 give 10 and 31, so 21 pixels.
    // Rounding the width alone would give 20 and leave a gap at the right edge.
    const long right = round(pixels.origin.x + pixels.size.width);
    const long bottom = round(pixels.origin.y + pixels.size.height);
    const Rect whole(static_cast<float>(left), static_cast<float>(top), static_cast<float>(std::max(0L, right - left)),
                     static_cast<float>(std::max(0L, bottom - top)));
    // Scaled to fit, the page grows and shrinks with the game's scaling, as the rest of the screen does.
    int zoom = 100;
    if (_scalesPageToFit && _designFrame.size.width > 0.f) {
        // A percentage: a view 400 design units wide shown 600 pixels wide gives 150. The result
        // is held between 10 and 1000.
        zoom =
            static_cast<int>(std::clamp(std::lround(100.f * pixels.size.width / _designFrame.size.width), 10L, 1000L));
    }
    const bool first = !_frameSent;
    _frameSent = true;
    if (first || zoom != _sentZoom) {
        _sentZoom = zoom;
        send({"zoom", {std::to_string(zoom)}});
    }
    if (first || !(whole == _sentFrame)) {
        _sentFrame = whole;
        send({"frame",
              {std::to_string(left), std::to_string(top), std::to_string(std::max(0L, right - left)),
               std::to_string(std::max(0L, bottom - top))}});
    }
}

void WebViewBrowser::update() {
    reaper().reap();
    if (_socket < 0) return;
    flush();
    std::weak_ptr<bool> alive = _alive;
    readMessages();  // the host's callbacks may destroy this backend
    // Repeated every frame because the window's scaling can change while the node's design
    // rectangle stays the same.
    if (!alive.expired() && _socket >= 0) sendPlacement();
}

// Reads until the socket has nothing more, handing over complete lines as they form; a line split
// between two reads waits in _reader. Handling a message can close the socket or destroy this
// object, so both are checked before going on.
void WebViewBrowser::readMessages() {
    std::weak_ptr<bool> alive = _alive;
    char buffer[16384];
    while (_socket >= 0) {
        const ssize_t n = ::recv(_socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            // Deliver what came before the end, then the end.
            protocol::Message message;
            std::string error;
            while (_reader.next(message, error) == protocol::LineReader::Result::MESSAGE) {
                handle(message);
                if (alive.expired()) return;
            }
            helperEnded("the browser stopped");
            return;
        }
        _reader.append(buffer, static_cast<size_t>(n));
        protocol::Message message;
        std::string error;
        while (_socket >= 0) {
            const auto result = _reader.next(message, error);
            if (result == protocol::LineReader::Result::NONE) break;
            if (result == protocol::LineReader::Result::BAD_LINE) {
                log("WebView: skipped a line of the browser: %s", error.c_str());
                continue;
            }
            handle(message);
            if (alive.expired()) return;
        }
    }
}

// Also called after endHelper, when the socket and process are already cleared and those steps do
// nothing. The host hears of it only if a load was in progress; otherwise the next loadURL just
// starts a new helper.
void WebViewBrowser::helperEnded(const std::string& reason) {
    if (_socket >= 0) ::close(_socket);
    _socket = -1;
    if (_pid > 0) {
        if (::waitpid(_pid, nullptr, WNOHANG) == 0) reaper().add(_pid);
        _pid = -1;
    }
    log("WebView: the browser helper ended");
    if (!_loading) return;
    _loading = false;
    if (_host) _host->backendDidFailLoading(_url, reason);
}

void WebViewBrowser::handle(const protocol::Message& message) {
    const auto& args = message.arguments;
    int64_t navigation = 0;
    int64_t number = 0;
    // Where a line belongs to a navigation, its number is the first argument. Text that is not a
    // number, or the number of an older load, leaves this false.
    const bool current =
        !args.empty() && protocol::readInteger(args[0], 0, INT64_MAX, navigation) && navigation == _navigation;
    if (message.command == "hello" && args.size() == 1) {
        if (!protocol::readInteger(args[0], 0, INT64_MAX, number) || number != protocol::PROTOCOL_VERSION) {
            log("WebView: the browser helper speaks another protocol (%s)", args[0].c_str());
            // endHelper closes the socket first, then helperEnded reports the failure of the load
            // that was waiting.
            endHelper();
            helperEnded("the browser helper does not fit this game");
            return;
        }
        _greeted = true;
    } else if (message.command == "ask" && args.size() == 3 && protocol::readInteger(args[1], 1, INT64_MAX, number)) {
        if (!current) {
            // A stale question still gets a refusal, so the helper is not left waiting for its
            // decision timeout. The question's number is sent back exactly as it came.
            send({"answer", {args[1], "0"}});  // a navigation the game abandoned
            return;
        }
        std::weak_ptr<bool> alive = _alive;
        // A question can arrive after this navigation has already finished, so loading starts
        // again here.
        _loading = true;
        const bool allowed = !_host || _host->backendShouldStartLoading(args[2]);
        if (alive.expired()) return;
        send({"answer", {args[1], flag(allowed)}});
        if (allowed) {
            // Follows redirects, so if the helper dies the failure names the last address allowed,
            // not the first one requested.
            _url = args[2];
        } else {
            _loading = false;
        }
    } else if (message.command == "finish" && args.size() == 3) {
        if (!current) return;
        _loading = false;
        if (_host) _host->backendDidFinishLoading(args[1], args[2]);
    } else if (message.command == "fail" && args.size() == 3) {
        if (!current) return;
        _loading = false;
        if (_host) _host->backendDidFailLoading(args[1], args[2]);
    } else if (message.command == "kept" && args.size() == 1) {
        log("WebView: the browser's site data is %s", args[0] == "1" ? "kept" : "forgotten");
    } else {
        // The name comes from another process, so at most 16 characters of it reach the log.
        log("WebView: skipped a %s line of the browser", message.command.substr(0, 16).c_str());
    }
}

// A running helper is told and the folder is left to it; otherwise the folder is changed directly,
// ready for the next start.
void WebViewBrowser::setKeepsSiteData(bool keep) {
    if (_socket >= 0) {
        send({"keep", {flag(keep)}});
        return;
    }
    // An empty data folder would make the path /site-data at the root of the disk, and a relative
    // one would depend on the working directory; neither may reach remove_all.
    if (_settings.dataFolder.empty() || _settings.dataFolder[0] != '/') return;
    const std::string folder = siteDataFolder(_settings.dataFolder);
    if (keep) {
        // The outer folder comes first because the kept data lies inside it.
        if (!protocol::makePrivateFolder(_settings.dataFolder) || !protocol::makePrivateFolder(folder)) {
            log("WebView: cannot make the folder of the kept site data");
        }
    } else {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}

// Asking for the browser does not force it: without a window or an installed helper the navigator
// is chosen all the same, and the reason says which was lacking.
WebViewBackendChoice chooseWebViewBackend(WebViewBackendRequest request, uint64_t x11Window,
                                          const std::string& helperPath) {
    if (request == WebViewBackendRequest::NAVIGATOR) return {false, "--webview navigator"};
    if (x11Window == 0) return {false, "the game has no window on an X11 display"};
    if (!WebViewBrowser::isHelperInstalled(helperPath)) return {false, "the browser helper is not installed"};
    return {true, request == WebViewBackendRequest::BROWSER ? "--webview browser" : "a display and the helper"};
}

// The handler writes through a reference, so request must outlive the parsing. It keeps its
// earlier value when the option is absent or its value is not recognised; an empty result means
// the value was accepted.
void addWebViewOption(OptionParser& parser, WebViewBackendRequest& request) {
    parser.option("--webview", {"NAME"}, false,
                  "what shows web pages: browser (a real browser, on a display) or navigator (follows the "
                  "addresses, shows no page); default: the browser where it can run",
                  [&request](const std::vector<std::string>& values) {
                      if (values[0] == "browser") {
                          request = WebViewBackendRequest::BROWSER;
                      } else if (values[0] == "navigator") {
                          request = WebViewBackendRequest::NAVIGATOR;
                      } else {
                          return "--webview expects browser or navigator, not \"" + values[0] + "\"";
                      }
                      return std::string();
                  });
}

}  // namespace engine
