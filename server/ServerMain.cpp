#include "ServerMain.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Database.h"
#include "HttpFrontend.h"
#include "LevelCatalogue.h"
#include "LocalIdentityProvider.h"
#include "Log.h"
#include "RecordApi.h"
#include "RecordServer.h"
#include "RunCheck.h"
#include "ServerSettings.h"
#include "Storage.h"
#include "Url.h"

namespace server {

namespace {

const char* const kUsage =
    "usage: inkstride-server [options]                      serve the record protocol\n"
    "       inkstride-server friends add NAME FRIEND [NAME FRIEND...] [options]\n"
    "                                                       befriend local identities (by name)\n"
    "       inkstride-server friends remove NAME FRIEND [options]\n"
    "       inkstride-server friends list [NAME] [options]\n"
    "       inkstride-server check-run WORLD STAGE LEVEL TIME GHOST.json [options]\n"
    "                                                       whether the server would accept that run\n"
    "options:\n"
    "  --listen HOST:PORT    where to listen (default 127.0.0.1:8080; port 0: any free port, printed)\n"
    "  --tls-cert FILE       certificate chain (PEM) for HTTPS; plain HTTP only on loopback\n"
    "  --tls-key FILE        its private key (PEM)\n"
    "  --db DB               a SQLite file (default $XDG_DATA_HOME/inkstride/records.sqlite)\n"
    "                        or a postgresql:// address (keep passwords in --config or PGPASSWORD)\n"
    "  --config FILE         key = value settings: verification constant, provider client ids and\n"
    "                        secrets, public_base_url, limits (see docs/server.md)\n"
    "  --identity MODE       providers (default): the real sign-in services; local: the built-in\n"
    "                        stand-in identities for local play and tests\n"
    "  --assets DIR          the game's assets (levels and tuning values; default: the build's)\n"
    "  --public-url URL      the address players reach the server at (default: from --listen)\n"
    "  --threads N           request threads, one per open connection (default 512)\n"
    "  --access-log          log a line per request (method, path, status; never the query)\n"
    "  --help                this text\n";

struct Options {
    ServerSettings settings;
    std::vector<std::string> words;  // command and its arguments
    bool help = false;
    bool accessLog = false;
};

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    std::string configFile;
    std::vector<std::pair<std::string, std::string>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--access-log") {
            options.accessLog = true;
        } else if (arg.rfind("--", 0) == 0) {
            static const char* const kValued[] = {"--listen",   "--tls-cert", "--tls-key",    "--db",     "--config",
                                                  "--identity", "--assets",   "--public-url", "--threads"};
            if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
                error = "unknown option " + arg;
                return false;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            if (arg == "--config") {
                configFile = argv[++i];
            } else {
                given.emplace_back(arg, argv[++i]);
            }
        } else {
            options.words.push_back(arg);
        }
    }
    ServerSettings& settings = options.settings;
    if (!configFile.empty() && !readConfigFile(configFile, settings, error)) return false;
    // The command line wins over the file.
    for (const auto& [name, value] : given) {
        if (name == "--listen") {
            const size_t colon = value.rfind(':');
            char* end = nullptr;
            const long port = colon == std::string::npos ? -1 : std::strtol(value.c_str() + colon + 1, &end, 10);
            if (colon == std::string::npos || colon == 0 || *end != '\0' || port < 0 || port > 65535) {
                error = "--listen needs HOST:PORT";
                return false;
            }
            settings.listenHost = value.substr(0, colon);
            if (settings.listenHost.size() > 2 && settings.listenHost.front() == '[') {
                settings.listenHost = settings.listenHost.substr(1, settings.listenHost.size() - 2);
            }
            settings.listenPort = static_cast<int>(port);
        } else if (name == "--tls-cert") {
            settings.tlsCertificate = value;
        } else if (name == "--tls-key") {
            settings.tlsKey = value;
        } else if (name == "--db") {
            settings.database = value;
        } else if (name == "--identity") {
            if (value != "local" && value != "providers") {
                error = "--identity is local or providers";
                return false;
            }
            settings.localIdentities = value == "local";
        } else if (name == "--assets") {
            settings.assets = value;
        } else if (name == "--public-url") {
            settings.publicBaseUrl = value;
        } else if (name == "--threads") {
            settings.threads = std::atoi(value.c_str());
        }
    }
    return finishSettings(settings, error);
}

std::unique_ptr<Storage> openStorage(const ServerSettings& settings, std::string& error) {
    try {
        DatabaseOptions options;
        options.address = settings.database;
        options.connections = settings.databaseConnections;
        options.sqliteSynchronous = settings.sqliteSynchronous;
        std::unique_ptr<Database> replica;
        if (!settings.readReplica.empty()) {
            DatabaseOptions replicaOptions = options;
            replicaOptions.address = settings.readReplica;
            replica = openDatabase(replicaOptions);
        }
        auto storage = std::make_unique<Storage>(openDatabase(options), std::move(replica));
        const size_t applied = storage->migrate();
        if (applied > 0) logInfo("applied %zu schema migration(s)", applied);
        return storage;
    } catch (const StorageError& failure) {
        error = describeDatabaseAddress(settings.database) + ": " + failure.what();
        return nullptr;
    }
}

int friendsCommand(const Options& options) {
    const std::vector<std::string>& words = options.words;
    const std::string action = words.size() > 1 ? words[1] : "";
    // add takes any number of pairs; remove one pair.
    const bool valid = (action == "add" && words.size() >= 4 && words.size() % 2 == 0) ||
                       (action == "remove" && words.size() == 4) || (action == "list" && words.size() <= 3);
    if (!valid) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        if (!LocalIdentityProvider::isValidName(words[i])) {
            std::fprintf(stderr,
                         "inkstride-server: \"%s\" is no local identity name (1 to 24 of A-Z a-z 0-9 . _ - "
                         "and spaces)\n",
                         words[i].c_str());
            return 2;
        }
    }
    std::string error;
    auto storage = openStorage(options.settings, error);
    if (!storage) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 1;
    }
    try {
        if (action == "add") {
            for (size_t i = 2; i + 1 < words.size(); i += 2) {
                if (words[i] == words[i + 1]) {
                    std::fprintf(stderr, "inkstride-server: nobody is their own friend here\n");
                    return 2;
                }
            }
            for (size_t i = 2; i + 1 < words.size(); i += 2) {
                storage->addLocalFriends(words[i], words[i + 1]);
                std::printf("%s and %s are friends\n", words[i].c_str(), words[i + 1].c_str());
            }
        } else if (action == "remove") {
            if (!storage->removeLocalFriends(words[2], words[3])) {
                std::fprintf(stderr, "inkstride-server: %s and %s were no friends\n", words[2].c_str(),
                             words[3].c_str());
                return 1;
            }
            std::printf("%s and %s are no longer friends\n", words[2].c_str(), words[3].c_str());
        } else {
            for (const auto& [name, friendName] : storage->localFriends(words.size() == 3 ? words[2] : "")) {
                std::printf("%s\t%s\n", name.c_str(), friendName.c_str());
            }
        }
    } catch (const StorageError& failure) {
        std::fprintf(stderr, "inkstride-server: %s\n", failure.what());
        return 1;
    }
    return 0;
}

int checkRunCommand(const Options& options) {
    const std::vector<std::string>& words = options.words;
    if (words.size() != 6) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::string error;
    auto catalogue = LevelCatalogue::load(options.settings.assets, &error);
    if (!catalogue) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 2;
    }
    const LevelId id{std::atoi(words[1].c_str()), std::atoi(words[2].c_str()), std::atoi(words[3].c_str())};
    const CheckedLevel* level = catalogue->find(id);
    const auto time = RecordApi::parseTime(words[4]);
    if (!level || !time) {
        std::fprintf(stderr, "inkstride-server: %s\n", level ? "TIME is a decimal number of seconds" : "no such level");
        return 2;
    }
    std::ifstream in(words[5], std::ios::binary);
    std::stringstream ghost;
    ghost << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "inkstride-server: can't read %s\n", words[5].c_str());
        return 2;
    }
    const RunVerdict verdict = checkRun(*level, catalogue->limits(), static_cast<double>(*time) / 1e6, ghost.str());
    std::printf("%s\n", verdict.plausible ? "plausible" : ("implausible: " + verdict.reason).c_str());
    return verdict.plausible ? 0 : 1;
}

// Waits for SIGTERM or SIGINT (blocked in every thread) and stops the server.
class SignalWatcher {
public:
    explicit SignalWatcher(HttpFrontend& frontend) : _frontend(frontend) {
        _thread = std::thread([this] {
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGTERM);
            sigaddset(&signals, SIGINT);
            int received = 0;
            sigwait(&signals, &received);
            if (!_quiet)
                logInfo("stopping on %s, finishing the requests in flight", received == SIGINT ? "SIGINT" : "SIGTERM");
            _frontend.stop();
        });
    }
    // Ends the watcher when the server stopped by itself.
    ~SignalWatcher() {
        _quiet = true;
        pthread_kill(_thread.native_handle(), SIGTERM);
        _thread.join();
    }

private:
    HttpFrontend& _frontend;
    std::atomic<bool> _quiet{false};
    std::thread _thread;
};

// Drops expired tokens, pending sign-ins and old states every ten minutes.
class Pruner {
public:
    explicit Pruner(Storage& storage) : _storage(storage) {
        _thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(_mutex);
            do {
                lock.unlock();
                try {
                    _storage.prune(wallClockMs(), 30LL * 24 * 3600 * 1000, 30LL * 24 * 3600 * 1000);
                } catch (const StorageError& error) {
                    logWarning("pruning expired sign-ins failed: %s", error.what());
                }
                lock.lock();
            } while (!_stop.wait_for(lock, std::chrono::minutes(10), [this] { return _stopping; }));
        });
    }
    ~Pruner() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _stop.notify_all();
        _thread.join();
    }

private:
    Storage& _storage;
    std::mutex _mutex;
    std::condition_variable _stop;
    bool _stopping = false;
    std::thread _thread;
};

int serve(const Options& options) {
    ServerSettings settings = options.settings;
    std::string error;
    auto catalogue = LevelCatalogue::load(settings.assets, &error);
    if (!catalogue) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 1;
    }
    auto storage = openStorage(settings, error);
    if (!storage) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 1;
    }
    RecordServer server(*storage, *catalogue, settings);
    HttpFrontend frontend(server, settings, options.accessLog);
    if (!frontend.bind(error)) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 1;
    }
    const std::string scheme = settings.tlsCertificate.empty() ? "http" : "https";
    Url listening;
    listening.scheme = scheme;
    listening.host = settings.listenHost;
    listening.port = frontend.port();
    if (settings.publicBaseUrl.empty()) server.setBaseUrl(listening.origin());
    logInfo("%zu levels, %s, %s", catalogue->levels().size(), describeDatabaseAddress(settings.database).c_str(),
            settings.localIdentities ? "local identities" : "sign-in with the real services");
    {
        // From here SIGTERM and SIGINT are taken by the signal watcher only (every thread started from
        // now on inherits the mask); before, they end the server at once, which has nothing in flight.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        Pruner pruner(*storage);
        SignalWatcher watcher(frontend);
        std::printf("inkstride-server: listening on %s (public address %s)\n", listening.origin().c_str(),
                    server.baseUrl().c_str());
        std::fflush(stdout);
        frontend.serve();
    }
    logInfo("stopped");
    return 0;
}

}  // namespace

int serverMain(int argc, char** argv) {
    // A client that goes away never ends the server.
    signal(SIGPIPE, SIG_IGN);

    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "inkstride-server: %s\n%s", error.c_str(), options.help ? kUsage : "");
        return 2;
    }
    if (options.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (options.words.empty()) return serve(options);
    if (options.words[0] == "friends") return friendsCommand(options);
    if (options.words[0] == "check-run") return checkRunCommand(options);
    std::fprintf(stderr, "inkstride-server: unknown command %s\n%s", options.words[0].c_str(), kUsage);
    return 2;
}

}  // namespace server
