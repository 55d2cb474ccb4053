// inkstride-webview: shows the web view's pages with WebKitGTK in a process of its own, so that a
// browser fault never takes the game down and GTK's main loop never meets the game's. The game starts
// it (engine/network/WebViewBrowser.cpp) with the protocol socket as file descriptor 3 and speaks the
// line protocol of engine/network/WebViewProtocol.h; the helper ends when the socket closes.
//
// The page is a child window of the game's X11 window: the X server moves, clips and hides it with the
// game window, and destroys it with it.
//
//   inkstride-webview --fd 3

#include <errno.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "engine/network/WebViewProtocol.h"

namespace protocol = engine::webview_protocol;

namespace {

constexpr int PROTOCOL_FD = 3;
// A main-frame load starts at once once its navigation is allowed; by then it has surely started.
constexpr guint CONFIRM_MS = 1500;
// WebKit may tell a page's title just after the end of its load: this long the report waits for it.
constexpr guint TITLE_WAIT_MS = 250;

bool isWebAddress(const std::string& url) {
    auto startsWith = [&](const char* prefix) { return g_ascii_strncasecmp(url.c_str(), prefix, strlen(prefix)) == 0; };
    return startsWith("http://") || startsWith("https://");
}

// Addresses a sub-frame of a page may load without asking the game: the web, and the empty documents
// pages build their frames from.
bool isFrameAddress(const std::string& url) {
    return isWebAddress(url) || url == "about:blank" || url == "about:srcdoc";
}

struct Pending {
    WebKitPolicyDecision* decision = nullptr;  // a reference of ours; null for an address WebKit never saw
    guint timeout = 0;
    int64_t navigation = 0;
    std::string url;
};

struct Helper {
    int fd = PROTOCOL_FD;
    protocol::LineReader reader;
    bool opened = false;
    bool closing = false;

    Window parent = 0;
    bool keep = false;
    int timeoutMs = 10000;
    std::string folder;

    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitWebsiteDataManager* data = nullptr;
    // While keep is being switched on in an ephemeral run: the store the cookies are copied into.
    WebKitWebContext* keeper = nullptr;

    int64_t navigation = 0;
    int64_t nextDecision = 1;
    std::map<int64_t, Pending> pending;
    // The main frame's navigation that the game allowed last; its outcome is reported once.
    bool reported = true;
    guint mainStatus = 0;  // HTTP status of the main document's answer
    bool unsupported = false;

    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    bool input = true;
};

Helper g_helper;

void quit() {
    if (g_helper.closing) return;
    g_helper.closing = true;
    gtk_main_quit();
}

void send(const protocol::Message& message) {
    const std::string line = protocol::encode(message);
    if (line.empty()) return;
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(g_helper.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd entry{g_helper.fd, POLLOUT, 0};
            if (::poll(&entry, 1, 2000) > 0) continue;
        }
        if (n <= 0) {
            quit();  // the game is gone, or reads nothing any more
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

std::string number(int64_t value) { return std::to_string(value); }

void reportFail(const std::string& url, const std::string& reason) {
    g_helper.reported = true;
    // WebKit's messages may name an address; the game logs the reason.
    send({"fail", {number(g_helper.navigation), url, protocol::withoutQueries(reason)}});
}

void applyVisibility() {
    Helper& h = g_helper;
    if (!h.window) return;
    if (h.shown && h.width > 0 && h.height > 0) {
        gtk_widget_show_all(h.window);
    } else {
        gtk_widget_hide(h.window);
    }
}

void applyInput() {
    Helper& h = g_helper;
    if (!h.window) return;
    GdkWindow* window = gtk_widget_get_window(h.window);
    if (!window) return;
    if (h.input) {
        gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
    } else {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(window, empty, 0, 0);
        cairo_region_destroy(empty);
    }
}

void applyFrame() {
    Helper& h = g_helper;
    if (!h.window) return;
    if (h.width > 0 && h.height > 0) {
        gtk_window_move(GTK_WINDOW(h.window), h.x, h.y);
        gtk_window_resize(GTK_WINDOW(h.window), h.width, h.height);
    }
    applyVisibility();
}

// WebKitGTK asks about the navigations of every frame alike and does not say which frame is meant.
// The game is asked about the main frame's only, told apart thus: the address the game loads, a
// redirect while the main frame's request is under way, a click, a form, a reload or a step back; and a
// page's script going to another address, when the script is the main document's (same origin as the
// page) and the address is no empty document. A frame's navigation taken for the main frame's is
// settled by confirmMainFrame(): the page stays as it is and is reported as loaded.
struct MainFrame {
    bool expected = false;     // the next navigation is the one of a load command
    bool provisional = false;  // between the start of a main-frame load and its commit
    bool loading = false;      // between the start of a main-frame load and its end
    bool started = false;      // a main-frame load started since the game's last allowed navigation
    guint confirm = 0;         // timer of confirmMainFrame
};
MainFrame g_main;

std::string originOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t end = url.find_first_of("/?#", scheme + 3);
    return g_ascii_strdown(url.substr(0, end).c_str(), -1);
}

bool isEmptyDocument(const std::string& url) {
    return url.rfind("about:", 0) == 0 || url.rfind("data:", 0) == 0 || url.rfind("blob:", 0) == 0 ||
           url.rfind("javascript:", 0) == 0;
}

bool isMainFrameNavigation(WebKitWebView* view, WebKitNavigationAction* action, const std::string& url) {
    if (g_main.expected) return true;
    if (webkit_navigation_action_is_redirect(action)) return g_main.provisional;
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_OTHER) return true;
    if (g_main.loading || isEmptyDocument(url)) return false;
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const char* page = webkit_web_view_get_uri(view);
    return !referer || !page || originOf(referer) == originOf(page);
}

gboolean confirmMainFrame(gpointer) {
    g_main.confirm = 0;
    if (g_main.started || g_helper.reported) return G_SOURCE_REMOVE;
    // A frame's navigation after all: the page the player sees has not changed.
    g_helper.reported = true;
    const char* uri = webkit_web_view_get_uri(g_helper.view);
    const char* title = webkit_web_view_get_title(g_helper.view);
    send({"finish", {number(g_helper.navigation), uri ? uri : "", title ? title : ""}});
    return G_SOURCE_REMOVE;
}

// A loaded page whose title has not come yet.
struct Finished {
    guint timer = 0;
    int64_t navigation = 0;
    std::string url;
};
Finished g_finished;

void sendFinished() {
    if (!g_finished.timer) return;
    g_source_remove(g_finished.timer);
    g_finished.timer = 0;
    const char* title = webkit_web_view_get_title(g_helper.view);
    send({"finish", {number(g_finished.navigation), g_finished.url, title ? title : ""}});
}

void dropFinished() {
    if (g_finished.timer) g_source_remove(g_finished.timer);
    g_finished.timer = 0;
}

// Pending decisions of an abandoned navigation are refused quietly.
void dropPending() {
    for (auto& [id, entry] : g_helper.pending) {
        if (entry.timeout) g_source_remove(entry.timeout);
        if (entry.decision) {
            webkit_policy_decision_ignore(entry.decision);
            g_object_unref(entry.decision);
        }
    }
    g_helper.pending.clear();
}

void settle(int64_t id, bool allowed, bool timedOut) {
    auto it = g_helper.pending.find(id);
    if (it == g_helper.pending.end()) return;  // answered already, or abandoned
    Pending entry = it->second;
    g_helper.pending.erase(it);
    if (entry.timeout && !timedOut) g_source_remove(entry.timeout);
    if (entry.navigation != g_helper.navigation) allowed = false;
    if (allowed && entry.decision && isWebAddress(entry.url)) {
        g_helper.reported = false;
        g_helper.mainStatus = 0;
        g_helper.unsupported = false;
        g_main.started = false;
        if (g_main.confirm) g_source_remove(g_main.confirm);
        g_main.confirm = g_timeout_add(CONFIRM_MS, confirmMainFrame, nullptr);
        webkit_policy_decision_use(entry.decision);
    } else {
        if (entry.decision) webkit_policy_decision_ignore(entry.decision);
        g_helper.reported = true;  // WebKit's own notices of the stopped load are not the game's business
        if (entry.navigation == g_helper.navigation) {
            if (timedOut) {
                reportFail(entry.url, "no answer from the game in time");
            } else if (allowed) {
                reportFail(entry.url, "not a web address");
            }
        }
    }
    if (entry.decision) g_object_unref(entry.decision);
}

gboolean onDecisionTimeout(gpointer data) {
    const auto id = static_cast<int64_t>(reinterpret_cast<intptr_t>(data));
    auto it = g_helper.pending.find(id);
    if (it != g_helper.pending.end()) it->second.timeout = 0;
    settle(id, false, true);
    return G_SOURCE_REMOVE;
}

void ask(WebKitPolicyDecision* decision, const std::string& url) {
    sendFinished();  // the page before is reported first
    const int64_t id = g_helper.nextDecision++;
    Pending entry;
    entry.decision = decision ? WEBKIT_POLICY_DECISION(g_object_ref(decision)) : nullptr;
    entry.navigation = g_helper.navigation;
    entry.url = url;
    entry.timeout = g_timeout_add(static_cast<guint>(g_helper.timeoutMs), onDecisionTimeout,
                                  reinterpret_cast<gpointer>(static_cast<intptr_t>(id)));
    g_helper.pending[id] = entry;
    send({"ask", {number(g_helper.navigation), number(id), url}});
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const std::string url = uri ? uri : "";
            if (!isMainFrameNavigation(view, action, url)) {
                if (isFrameAddress(url)) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }
            g_main.expected = false;
            ask(decision, url);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            // Pages that open windows open them here, asked about like any other navigation.
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            webkit_policy_decision_ignore(decision);
            if (uri && *uri) webkit_web_view_load_uri(view, uri);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
            g_helper.mainStatus =
                webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response));
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                // Downloads are not pages: nothing is saved.
                g_helper.unsupported = true;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            g_main.loading = g_main.provisional = g_main.started = true;
            return;
        case WEBKIT_LOAD_REDIRECTED:
            g_main.started = true;
            return;
        case WEBKIT_LOAD_COMMITTED:
            g_main.provisional = false;
            return;
        case WEBKIT_LOAD_FINISHED:
            g_main.loading = g_main.provisional = false;
            break;
    }
    if (g_helper.reported) return;
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = uri ? uri : "";
    if (g_helper.unsupported) {
        reportFail(url, "not a page that can be shown");
    } else if (g_helper.mainStatus >= 400) {
        reportFail(url, "HTTP status " + std::to_string(g_helper.mainStatus));
    } else {
        g_helper.reported = true;
        const char* title = webkit_web_view_get_title(view);
        dropFinished();
        g_finished.navigation = g_helper.navigation;
        g_finished.url = url;
        if (title && *title) {
            send({"finish", {number(g_helper.navigation), url, title}});
        } else {
            g_finished.timer = g_timeout_add(
                TITLE_WAIT_MS,
                +[](gpointer) {
                    g_finished.timer = 0;
                    const char* late = webkit_web_view_get_title(g_helper.view);
                    send({"finish", {number(g_finished.navigation), g_finished.url, late ? late : ""}});
                    return G_SOURCE_REMOVE;
                },
                nullptr);
        }
    }
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer) {
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) sendFinished();
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer) {
    // A load that was stopped or replaced is no failure of the page.
    const bool stopped =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    if (!g_helper.reported && !stopped) reportFail(failingUri ? failingUri : "", error ? error->message : "");
    if (stopped && !g_helper.unsupported) g_helper.reported = true;
    return TRUE;  // no error page of WebKit's: the game shows its own
}

gboolean onTlsError(WebKitWebView*, gchar* failingUri, GTlsCertificate*, GTlsCertificateFlags errors, gpointer) {
    // Never an exception: the page is not shown.
    if (!g_helper.reported) {
        reportFail(failingUri ? failingUri : "",
                   "the certificate is not trusted (TLS flags " + std::to_string(errors) + ")");
    }
    return TRUE;
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    if (g_helper.reported) return;
    const char* uri = webkit_web_view_get_uri(view);
    reportFail(uri ? uri : "", "the page's process ended");
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void onDownload(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

gboolean onButtonPress(GtkWidget* widget, GdkEventButton*, gpointer) {
    // The game's window has the keyboard; a click into the page gives it to the page, as a browser would.
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return FALSE;
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    gtk_widget_grab_focus(GTK_WIDGET(g_helper.view));
    return FALSE;
}

std::string siteDataFolder() { return g_helper.folder + "/site-data"; }

WebKitWebContext* makeContext(bool keep) {
    WebKitWebsiteDataManager* data = nullptr;
    if (keep) {
        const std::string root = siteDataFolder();
        if (!protocol::makePrivateFolder(root))
            std::fprintf(stderr, "inkstride-webview: cannot make the site data folder\n");
        const std::string dataDir = root + "/data";
        const std::string cacheDir = root + "/cache";
        data = webkit_website_data_manager_new("base-data-directory", dataDir.c_str(), "base-cache-directory",
                                               cacheDir.c_str(), nullptr);
    } else {
        data = webkit_website_data_manager_new_ephemeral();
    }
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (keep) {
        const std::string cookies = siteDataFolder() + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    webkit_cookie_manager_set_accept_policy(webkit_web_context_get_cookie_manager(context),
                                            WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    g_signal_connect(context, "download-started", G_CALLBACK(onDownload), nullptr);
    return context;
}

void open() {
    Helper& h = g_helper;
    h.context = makeContext(h.keep);
    h.data = webkit_web_context_get_website_data_manager(h.context);
    h.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(h.context));
    WebKitSettings* settings = webkit_web_view_get_settings(h.view);
    // Software drawing: no GL of the browser's own beside the game's.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    g_signal_connect(h.view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(h.view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    g_signal_connect(h.view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    g_signal_connect(h.view, "load-failed-with-tls-errors", G_CALLBACK(onTlsError), nullptr);
    g_signal_connect(h.view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), nullptr);
    g_signal_connect(h.view, "create", G_CALLBACK(onCreate), nullptr);
    g_signal_connect(h.view, "notify::title", G_CALLBACK(onTitle), nullptr);

    h.window = gtk_window_new(h.parent ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(h.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(h.window), 1, 1);
    gtk_container_add(GTK_CONTAINER(h.window), GTK_WIDGET(h.view));
    gtk_widget_add_events(h.window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(h.window, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    g_signal_connect(h.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         g_helper.window = nullptr;
                         quit();
                     }),
                     nullptr);
    gtk_widget_realize(h.window);
    if (h.parent) {
        // Before it is ever shown, the page's window becomes a child of the game's.
        GdkWindow* window = gtk_widget_get_window(h.window);
        GdkDisplay* display = gdk_window_get_display(window);
        gdk_x11_display_error_trap_push(display);
        XReparentWindow(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), h.parent, 0, 0);
        XSync(GDK_DISPLAY_XDISPLAY(display), False);
        if (gdk_x11_display_error_trap_pop(display) != 0) {
            std::fprintf(stderr, "inkstride-webview: the game's window %lu cannot hold the page\n", h.parent);
            quit();
            return;
        }
    }
    applyInput();
    applyFrame();
    h.opened = true;
}

void keepSiteData(bool keep) {
    Helper& h = g_helper;
    if (keep == h.keep) {
        send({"kept", {keep ? "1" : "0"}});
        return;
    }
    h.keep = keep;
    if (!keep) {
        // Forget: clear what the store holds, then remove its folder.
        webkit_website_data_manager_clear(
            h.data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer) {
                webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                std::error_code error;
                std::filesystem::remove_all(siteDataFolder(), error);
                send({"kept", {"0"}});
            },
            nullptr);
        return;
    }
    // Keep: the cookies of this ephemeral run go into a store on disk, which later runs start with.
    if (!h.keeper) h.keeper = makeContext(true);
    webkit_cookie_manager_get_all_cookies(
        webkit_web_context_get_cookie_manager(h.context), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            GList* cookies =
                webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
            if (error) {
                g_error_free(error);
                send({"kept", {"0"}});
                return;
            }
            // No cookies yet (an empty list is null): nothing to copy, the store on disk is there.
            if (!cookies) {
                send({"kept", {"1"}});
                return;
            }
            webkit_cookie_manager_replace_cookies(
                webkit_web_context_get_cookie_manager(g_helper.keeper), cookies, nullptr,
                +[](GObject* keeper, GAsyncResult* done, gpointer) {
                    const bool ok =
                        webkit_cookie_manager_replace_cookies_finish(WEBKIT_COOKIE_MANAGER(keeper), done, nullptr);
                    send({"kept", {ok ? "1" : "0"}});
                },
                nullptr);
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        },
        nullptr);
}

bool readSwitch(const protocol::Message& message, bool& out) {
    return message.arguments.size() == 1 && protocol::readSwitch(message.arguments[0], out);
}

void handle(const protocol::Message& message) {
    Helper& h = g_helper;
    const auto& args = message.arguments;
    const std::string& command = message.command;
    int64_t a = 0, b = 0, c = 0, d = 0;
    bool on = false;
    if (command == "close") {
        quit();
        return;
    }
    if (command == "open") {
        int64_t timeout = 0;
        if (h.opened || args.size() != 4 || !protocol::readInteger(args[0], 0, INT64_MAX, a) ||
            !protocol::readSwitch(args[1], on) || !protocol::readInteger(args[2], 1, 600000, timeout) ||
            args[3].empty() || args[3][0] != '/') {
            std::fprintf(stderr, "inkstride-webview: bad open line\n");
            quit();
            return;
        }
        h.parent = static_cast<Window>(a);
        h.keep = on;
        h.timeoutMs = static_cast<int>(timeout);
        h.folder = args[3];
        if (!protocol::makePrivateFolder(h.folder)) {
            std::fprintf(stderr, "inkstride-webview: cannot make the private data folder\n");
            quit();
            return;
        }
        open();
        return;
    }
    if (!h.opened) return;
    if (command == "load" && args.size() == 2 && protocol::readInteger(args[0], 0, INT64_MAX, a)) {
        dropPending();
        dropFinished();
        h.navigation = a;
        h.reported = true;
        g_main.expected = true;
        const std::string& url = args[1];
        if (isWebAddress(url)) {
            webkit_web_view_load_uri(h.view, url.c_str());
        } else {
            // WebKit never sees it: the game is asked as about any address, and told that it failed.
            ask(nullptr, url);
        }
    } else if (command == "stop" && args.size() == 1 && protocol::readInteger(args[0], 0, INT64_MAX, a)) {
        dropPending();
        dropFinished();
        h.navigation = a;
        h.reported = true;
        webkit_web_view_stop_loading(h.view);
    } else if (command == "answer" && args.size() == 2 && protocol::readInteger(args[0], 1, INT64_MAX, a) &&
               protocol::readSwitch(args[1], on)) {
        settle(a, on, false);
    } else if (command == "frame" && args.size() == 4 && protocol::readInteger(args[0], -100000, 100000, a) &&
               protocol::readInteger(args[1], -100000, 100000, b) && protocol::readInteger(args[2], 0, 100000, c) &&
               protocol::readInteger(args[3], 0, 100000, d)) {
        h.x = static_cast<int>(a);
        h.y = static_cast<int>(b);
        h.width = static_cast<int>(c);
        h.height = static_cast<int>(d);
        applyFrame();
    } else if (command == "show" && readSwitch(message, on)) {
        h.shown = on;
        applyVisibility();
    } else if (command == "input" && readSwitch(message, on)) {
        h.input = on;
        applyInput();
    } else if (command == "zoom" && args.size() == 1 && protocol::readInteger(args[0], 10, 1000, a)) {
        webkit_web_view_set_zoom_level(h.view, static_cast<double>(a) / 100.0);
    } else if (command == "keep" && readSwitch(message, on)) {
        keepSiteData(on);
    } else {
        std::fprintf(stderr, "inkstride-webview: ignored a line (%s)\n", command.c_str());
    }
}

gboolean onInput(gint fd, GIOCondition, gpointer) {
    char buffer[16384];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (n <= 0) {
        quit();  // the game closed the stream, or is gone
        return G_SOURCE_REMOVE;
    }
    g_helper.reader.append(buffer, static_cast<size_t>(n));
    protocol::Message message;
    std::string error;
    while (!g_helper.closing) {
        const auto result = g_helper.reader.next(message, error);
        if (result == protocol::LineReader::Result::NONE) break;
        if (result == protocol::LineReader::Result::BAD_LINE) {
            std::fprintf(stderr, "inkstride-webview: skipped a line: %s\n", error.c_str());
            continue;
        }
        handle(message);
    }
    return g_helper.closing ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--fd") != 0 || std::strcmp(argv[2], "3") != 0) {
        std::fprintf(stderr, "usage: inkstride-webview --fd 3 (started by the game)\n");
        return 2;
    }
    // Never outlives the game: it ends at the end of the socket, and at the game's death by this signal.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::fcntl(PROTOCOL_FD, F_GETFD) < 0) {
        std::fprintf(stderr, "inkstride-webview: no protocol stream on descriptor 3\n");
        return 2;
    }
    ::fcntl(PROTOCOL_FD, F_SETFD, FD_CLOEXEC);  // WebKit's own processes do not get it
    ::fcntl(PROTOCOL_FD, F_SETFL, ::fcntl(PROTOCOL_FD, F_GETFL) | O_NONBLOCK);
    g_setenv("GDK_BACKEND", "x11", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "inkstride-webview: no display\n");
        return 1;
    }
    g_unix_fd_add(PROTOCOL_FD, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
    send({"hello", {std::to_string(protocol::PROTOCOL_VERSION)}});
    if (!g_helper.closing) gtk_main();
    dropPending();
    if (g_helper.window) gtk_widget_destroy(g_helper.window);
    return 0;
}
