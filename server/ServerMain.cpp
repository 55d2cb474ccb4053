/*
 * Runs the server program from its command line. serverMain() parses the options, reads the
 * configuration file, lays the command line's settings over it, completes and checks the result,
 * and only then picks serving, the friends command or the run check. serve() builds the catalogue,
 * the storage, the server and the HTTP front end in that order, as each later one uses earlier
 * ones, and keeps two helper threads beside them: one prunes the storage, the other turns a signal
 * into a stop. Errors go to stderr, and the exit code tells failure apart from misuse.
 */
#include "ServerMain.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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
#include "engine/base/OptionParser.h"

namespace server {

namespace {

const char* const kCommands =
    "without a command: serve the record protocol\n"
    "commands: friends add NAME FRIEND [NAME FRIEND...]   befriend local identities (by name)\n"
    "          friends remove NAME FRIEND\n"
    "          friends list [NAME]\n"
    "          check-run WORLD STAGE LEVEL TIME GHOST.json   whether the server would accept that run";

struct Options {
    // Filled in steps by serverMain(): the parser fills the words and the access log flag, while
    // the settings are complete only after finishSettings().
    ServerSettings settings;
    std::vector<std::string> words;  // the command and its arguments
    bool accessLog = false;
    std::string usage;
};

// "HOST:PORT" (an IPv6 host in brackets), the port from 0 to 65535.
bool readListen(const std::string& value, std::string& host, int& port) {
    // The last colon splits the text, so the colons of an IPv6 host stay in the host: "[::1]:8080"
    // splits at index 5 and gives "::1" and 8080 once the brackets are gone.
    const size_t colon = value.rfind(':');
    long number = -1;
    // The order matters: without a colon, colon + 1 would wrap round to 0 and the whole text would
    // be read as a port. The range is tested on the long, before it is narrowed to int. On failure
    // host and port stay untouched.
    if (colon == std::string::npos || colon == 0 ||
        !engine::OptionParser::readInteger(value.substr(colon + 1), number) || number < 0 || number > 65535) {
        return false;
    }
    host = value.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<int>(number);
    return true;
}

// A setting of the command line, applied after the configuration file: the command line wins over the
// file wherever --config stands.
using Setting = std::function<void(ServerSettings&)>;

// Handlers that change a setting don't touch options.settings; they check the value and append a
// Setting to given, which serverMain() runs after the configuration file. A handler returns an
// empty string to accept the value, or else the message to show. The parser keeps references to
// options, configFile and given, so all three must outlive the call to parse().
void declareOptions(engine::OptionParser& parser, Options& options, std::string& configFile,
                    std::vector<Setting>& given) {
    parser.positional(kCommands, options.words);
    // Builds the handler for a plain text setting. The field is captured by value because the
    // handler outlives this call, and the text is copied into the Setting because that runs only
    // after parsing is over.
    auto keep = [&given](std::string ServerSettings::*field) {
        return [&given, field](const std::vector<std::string>& values) {
            given.push_back([field, value = values[0]](ServerSettings& settings) { settings.*field = value; });
            return std::string();
        };
    };
    parser.option("--listen", {"HOST:PORT"}, false,
                  "where to listen (default 127.0.0.1:8080; port 0: any free port, printed)",
                  [&given](const std::vector<std::string>& values) {
                      std::string host;
                      int port = 0;
                      if (!readListen(values[0], host, port)) {
                          return "--listen needs HOST:PORT with a port from 0 to 65535, not \"" + values[0] + "\"";
                      }
                      given.push_back([host, port](ServerSettings& settings) {
                          settings.listenHost = host;
                          settings.listenPort = port;
                      });
                      return std::string();
                  });
    parser.option("--tls-cert", {"FILE"}, false, "certificate chain (PEM) for HTTPS; plain HTTP only on loopback",
                  keep(&ServerSettings::tlsCertificate));
    parser.option("--tls-key", {"FILE"}, false, "its private key (PEM)", keep(&ServerSettings::tlsKey));
    parser.option("--db", {"DB"}, false,
                  "a SQLite file (default $XDG_DATA_HOME/inkstride/records.sqlite) or a postgresql:// address "
                  "(passwords belong in --config or PGPASSWORD)",
                  keep(&ServerSettings::database));
    // Stored directly and not through given, because the file must be read before the kept
    // settings are applied.
    parser.text("--config", "FILE",
                "key = value settings: verification constant, provider client ids and secrets, public_base_url, "
                "limits (see docs/server.md)",
                configFile);
    parser.option("--identity", {"MODE"}, false,
                  "providers (default): the real sign-in services; local: the built-in stand-in identities for "
                  "local play and tests",
                  [&given](const std::vector<std::string>& values) {
                      if (values[0] != "local" && values[0] != "providers") {
                          return "--identity is local or providers, not \"" + values[0] + "\"";
                      }
                      given.push_back([local = values[0] == "local"](ServerSettings& settings) {
                          settings.localIdentities = local;
                      });
                      return std::string();
                  });
    parser.option("--assets", {"DIR"}, false,
                  "the game's assets: its levels and tuning values (default " INKSTRIDE_ASSETS ")",
                  keep(&ServerSettings::assets));
    parser.option("--public-url", {"URL"}, false, "the address players reach the server at (default: from --listen)",
                  keep(&ServerSettings::publicBaseUrl));
    parser.option(
        "--threads", {"N"}, false, "request threads, one per open connection (default 512, at most 1024)",
        [&given](const std::vector<std::string>& values) {
            // Checked as a long before the cast. finishSettings() tests the same range again,
            // since the configuration file can set the number without passing here.
            long threads = 0;
            if (!engine::OptionParser::readInteger(values[0], threads) || threads < 1 || threads > 1024) {
                return "--threads needs a whole number from 1 to 1024, not \"" + values[0] + "\"";
            }
            given.push_back([n = static_cast<int>(threads)](ServerSettings& settings) { settings.threads = n; });
            return std::string();
        });
    // Goes straight into options: it is no server setting, and the configuration file has no key
    // for it.
    parser.flag("--access-log", "log a line per request (method, path, status; never the query)", options.accessLog);
}

// Opens the database, and the read replica if one is set, and brings the schema up to date before
// anyone gets the storage. Both serving and the friends command come through here, so either may
// apply migrations. A StorageError from any step becomes a null result with the reason in error.
std::unique_ptr<Storage> openStorage(const ServerSettings& settings, std::string& error) {
    try {
        DatabaseOptions options;
        options.address = settings.database;
        options.connections = settings.databaseConnections;
        options.sqliteSynchronous = settings.sqliteSynchronous;
        std::unique_ptr<Database> replica;
        if (!settings.readReplica.empty()) {
            // The replica takes over the connection count and the other options; only the address
            // differs.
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

// words[0] is "friends" itself, so the action is words[1] and names start at index 2. Returns 0
// when done, 1 when the storage fails or there was no friendship to remove, and 2 for bad
// arguments.
int friendsCommand(const Options& options) {
    const std::vector<std::string>& words = options.words;
    const std::string action = words.size() > 1 ? words[1] : "";
    // add takes any number of pairs; remove one pair.
    const bool valid = (action == "add" && words.size() >= 4 && words.size() % 2 == 0) ||
                       (action == "remove" && words.size() == 4) || (action == "list" && words.size() <= 3);
    if (!valid) {
        std::fprintf(stderr, "inkstride-server: friends add NAME FRIEND..., remove NAME FRIEND or list [NAME]\n%s",
                     options.usage.c_str());
        return 2;
    }
    // Names are checked before the storage is opened, so a mistyped one neither opens nor migrates
    // a database.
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
            // A pass of its own ahead of the writing one, so that a bad pair at the end of the
            // list is found before the first pair has been stored.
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

// Runs the same checkRun() on a file, without opening the storage. Returns 0 for a plausible run,
// 1 for an implausible one and 2 when the check could not be made, so a script can tell a refused
// run from a wrong argument.
int checkRunCommand(const Options& options) {
    const std::vector<std::string>& words = options.words;
    if (words.size() != 6) {
        std::fprintf(stderr, "inkstride-server: check-run takes WORLD STAGE LEVEL TIME GHOST.json\n%s",
                     options.usage.c_str());
        return 2;
    }
    std::string error;
    auto catalogue = LevelCatalogue::load(options.settings.assets, &error);
    if (!catalogue) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 2;
    }
    // atoi gives 0 for text that doesn't start with a number; whether such an id exists is left to
    // the catalogue.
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
    // Tests the file stream and not ghost: an empty file sets the fail bit of ghost only, and so
    // goes on to checkRun() as an empty document, while a file that can't be opened is reported
    // here.
    if (!in) {
        std::fprintf(stderr, "inkstride-server: can't read %s\n", words[5].c_str());
        return 2;
    }
    // The parsed time counts millionths of a second and checkRun() takes seconds: 12500000 becomes
    // 12.5.
    const RunVerdict verdict = checkRun(*level, catalogue->limits(), static_cast<double>(*time) / 1e6, ghost.str());
    std::printf("%s\n", verdict.plausible ? "plausible" : ("implausible: " + verdict.reason).c_str());
    return verdict.plausible ? 0 : 1;
}

// Waits for SIGTERM or SIGINT (blocked in every thread) and stops the server.
class SignalWatcher {
public:
    // Must be built after SIGTERM and SIGINT are blocked: the thread inherits the mask, and
    // sigwait() takes only signals that are blocked, as otherwise their default action would end
    // the process. The thread starts in the body, when the members it reads are already set.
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
        // Set before the signal is sent, so that the watcher woken by it doesn't log a stop nobody
        // asked for. It is atomic because the two threads share it without a lock.
        _quiet = true;
        // Aimed at the watcher's own thread, so its sigwait() returns and join() can finish. The
        // watcher then calls stop() although serve() has already returned, so stop() must accept
        // that. If a real signal came first, the thread is past its wait and is only joined.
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
    // The first pruning happens at once, in the new thread, and not after the first ten minutes.
    // The storage must outlive this object.
    explicit Pruner(Storage& storage) : _storage(storage) {
        _thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(_mutex);
            do {
                // Pruning runs without the lock, so the destructor can set _stopping meanwhile. It
                // still waits in join() until the pruning under way is over.
                lock.unlock();
                try {
                    // Both spans are 30 days in milliseconds, 2592000000. That is more than a
                    // 32-bit int holds, so the product starts with a long long.
                    _storage.prune(wallClockMs(), 30LL * 24 * 3600 * 1000, 30LL * 24 * 3600 * 1000);
                } catch (const StorageError& error) {
                    // A failed round is only logged; the next one tries again.
                    logWarning("pruning expired sign-ins failed: %s", error.what());
                }
                // The condition is tested before waiting, so a stop requested during the pruning
                // ends the loop at once and its notification can't be missed. A wake-up without
                // _stopping goes back to waiting for the rest of the ten minutes.
                lock.lock();
            } while (!_stop.wait_for(lock, std::chrono::minutes(10), [this] { return _stopping; }));
        });
    }
    ~Pruner() {
        {
            // Changed under the mutex, so the change can't fall between the thread's test of the
            // condition and its wait.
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

// Returns 1 if anything fails before serving starts, and 0 after an orderly stop. The locals are
// destroyed in reverse order, so the front end goes before the server, and the server before the
// storage and the catalogue it was given.
int serve(const Options& options) {
    // This copy must live as long as the server, which keeps a reference to its settings.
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
    // The port comes from the front end and not from the settings, because with port 0 it is known
    // only after bind().
    listening.port = frontend.port();
    // Without a configured public address the server is reached where it listens. This has to
    // happen before serve(), so that no request sees an empty base URL.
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
        // Both helpers start after the mask is set and end with this block, before "stopped" is
        // logged and while the storage and the front end still exist. The watcher, built last, is
        // joined first.
        Pruner pruner(*storage);
        SignalWatcher watcher(frontend);
        std::printf("inkstride-server: listening on %s (public address %s)\n", listening.origin().c_str(),
                    server.baseUrl().c_str());
        // stdout is buffered in full when it is a pipe or a file, so without this a program
        // waiting for the line to learn the port would not see it while the server runs.
        std::fflush(stdout);
        frontend.serve();
    }
    logInfo("stopped");
    return 0;
}

}  // namespace

// Later steps overwrite earlier ones, so their order sets the precedence: defaults, configuration
// file, command line. Returns the exit code: 2 for a bad option, setting or command, otherwise
// what the chosen command returns.
int serverMain(int argc, char** argv) {
    // A client that goes away never ends the server.
    signal(SIGPIPE, SIG_IGN);

    Options options;
    std::string configFile;
    std::vector<Setting> given;
    engine::OptionParser parser("inkstride-server", "[COMMAND ARGUMENTS...] [options]");
    declareOptions(parser, options, configFile, given);
    // Taken after the options are declared, so that the text covers them, and kept for the
    // commands, which print it when their arguments are wrong.
    options.usage = parser.usage();
    std::string error;
    switch (parser.parse(argc, argv)) {
        case engine::OptionParser::Outcome::HELP:
            std::fputs(options.usage.c_str(), stdout);
            return 0;
        case engine::OptionParser::Outcome::ERROR:
            std::fprintf(stderr, "inkstride-server: %s\n%s", parser.error().c_str(), options.usage.c_str());
            return 2;
        case engine::OptionParser::Outcome::RUN:
            break;
    }
    if (!configFile.empty() && !readConfigFile(configFile, options.settings, error)) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 2;
    }
    for (const Setting& setting : given) setting(options.settings);
    // Runs for every command, not just for serving, because it also fills in the default database
    // and assets. A bad setting therefore stops friends and check-run as well.
    if (!finishSettings(options.settings, error)) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 2;
    }
    if (options.words.empty()) return serve(options);
    if (options.words[0] == "friends") return friendsCommand(options);
    if (options.words[0] == "check-run") return checkRunCommand(options);
    std::fprintf(stderr, "inkstride-server: unknown command %s\n%s", options.words[0].c_str(), options.usage.c_str());
    return 2;
}

}  // namespace server
