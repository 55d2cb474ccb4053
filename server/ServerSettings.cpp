/*
 * Reads the configuration file into the settings, then completes and checks them. readConfigFile()
 * looks each key up in a table of setters that write straight into the fields, and checks little
 * more than the form of a value. finishSettings() has to run after the file and the command line
 * are both applied: it fills in defaults and tests ranges and how settings fit together. Both stop
 * at the first problem and return false with a message in error; the settings may then be half
 * changed and are not meant for use.
 */
#include "ServerSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "Database.h"
#include "Log.h"
#include "Url.h"
#include "app/BuildSettings.h"

namespace server {

namespace {

// The carriage return is included because getline() leaves it at the end of lines that end in CR
// LF.
std::string trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// The whole text must be the number: for "80x" from_chars stops at the x and the result is false,
// though out already holds 80. Values too large for the type of out are refused as well.
template <class Number>
bool parseNumber(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    // strtod() sets errno on a range error but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // The last comparison refuses negative numbers and also NaN.
    return !text.empty() && *end == '\0' && errno == 0 && out >= 0.0;
}

}  // namespace

std::string defaultDatabasePath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one is ignored. With
    // HOME=/srv/ink the result is /srv/ink/.local/share/inkstride/records.sqlite, and without HOME
    // the path starts in the working directory.
    if (dataHome && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && home[0] ? home : ".") + "/.local/share";
    }
    return folder + "/inkstride/records.sqlite";
}

bool readConfigFile(const std::string& path, ServerSettings& settings, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "can't read the configuration file " + path;
        return false;
    }
    struct stat info {};
    // The mask 077 covers the rights of group and others: mode 0640 leaves 040 and warns, 0600
    // leaves 0. Reading goes on either way.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077)) {
        logWarning("%s can be read by other users; it holds secrets (chmod 600 it)", path.c_str());
    }
    using Setter = std::function<bool(const std::string&)>;
    // These helpers make setters that hold a reference to the field itself, so the table must not
    // outlive settings.
    auto text = [](std::string& field) -> Setter {
        return [&field](const std::string& value) {
            field = value;
            return true;
        };
    };
    // The field's own type picks the parseNumber() to use, so the range of that type is the limit
    // here.
    auto integer = [](auto& field) -> Setter {
        return [&field](const std::string& value) { return parseNumber(value, field); };
    };
    auto real = [](double& field) -> Setter {
        return [&field](const std::string& value) { return parseDouble(value, field); };
    };
    ProviderSettings& p = settings.providers;
    const std::map<std::string, Setter> setters = {
        {"listen",
         [&](const std::string& value) {
             // Only the form is checked here; the port's range is left to finishSettings().
             const size_t colon = value.rfind(':');
             if (colon == std::string::npos) return false;
             settings.listenHost = value.substr(0, colon);
             return parseNumber(value.substr(colon + 1), settings.listenPort);
         }},
        {"tls_cert", text(settings.tlsCertificate)},
        {"tls_key", text(settings.tlsKey)},
        {"db", text(settings.database)},
        {"db_read_replica", text(settings.readReplica)},
        {"assets", text(settings.assets)},
        {"public_base_url", text(settings.publicBaseUrl)},
        {"verification_constant", text(settings.verificationConstant)},
        {"identity",
         [&](const std::string& value) {
             settings.localIdentities = value == "local";
             return value == "local" || value == "providers";
         }},
        {"google_client_id", text(p.googleClientId)},
        {"google_client_secret", text(p.googleClientSecret)},
        {"google_token_url", text(p.googleTokenUrl)},
        {"google_userinfo_url", text(p.googleUserInfoUrl)},
        {"facebook_app_id", text(p.facebookAppId)},
        {"facebook_app_secret", text(p.facebookAppSecret)},
        {"facebook_graph_url", text(p.facebookGraphUrl)},
        {"twitter_consumer_key", text(p.twitterConsumerKey)},
        {"twitter_consumer_secret", text(p.twitterConsumerSecret)},
        {"twitter_api_url", text(p.twitterApiUrl)},
        {"provider_ca_file", text(p.caFile)},
        {"threads", integer(settings.threads)},
        {"keep_alive_requests", integer(settings.keepAliveRequests)},
        {"db_connections", integer(settings.databaseConnections)},
        {"sqlite_synchronous", text(settings.sqliteSynchronous)},
        {"max_body_bytes", integer(settings.maxBodyBytes)},
        {"max_ghost_bytes", integer(settings.maxGhostBytes)},
        {"rate_per_address", real(settings.addressRate)},
        {"burst_per_address", real(settings.addressBurst)},
        {"rate_per_token", real(settings.tokenRate)},
        {"burst_per_token", real(settings.tokenBurst)},
        {"trusted_proxies",
         [&](const std::string& value) {
             // The list replaces an earlier one instead of adding to it.
             settings.trustedProxies.clear();
             size_t start = 0;
             // The last piece has no comma and ends at the end of the text; start then becomes
             // size + 1 and the loop stops. Empty pieces are dropped, so "a, ,b," gives a and b.
             while (start <= value.size()) {
                 size_t comma = value.find(',', start);
                 if (comma == std::string::npos) comma = value.size();
                 const std::string address = trim(value.substr(start, comma - start));
                 if (!address.empty()) settings.trustedProxies.push_back(address);
                 start = comma + 1;
             }
             return true;
         }},
        {"state_window_seconds", integer(settings.stateWindowSeconds)},
        {"token_lifetime_days", integer(settings.tokenLifetimeDays)},
        {"friends_list_limit", integer(settings.friendsListLimit)},
    };
    std::string line;
    // Blank lines and comments are counted too, so the number in a message is the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        // A # starts a comment anywhere in the line, so no value can contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        // The first equals sign splits the line, so a value may contain more of them: "key = a=b"
        // sets "a=b".
        const size_t equals = line.find('=');
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (equals == std::string::npos) {
            error = where + "expected key = value";
            return false;
        }
        const std::string key = trim(line.substr(0, equals));
        const auto setter = setters.find(key);
        if (setter == setters.end()) {
            error = where + "unknown key " + key;
            return false;
        }
        if (!setter->second(trim(line.substr(equals + 1)))) {
            // Names the key but not the value, which may be a secret.
            error = where + "bad value for " + key;
            return false;
        }
    }
    return true;
}

bool finishSettings(ServerSettings& settings, std::string& error) {
    if (settings.tlsCertificate.empty() != settings.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    const bool tls = !settings.tlsCertificate.empty();
    // The URL is built only to test the host: whether it parses and whether it is a loopback
    // address.
    const auto listen = Url::parse((tls ? "https://" : "http://") + settings.listenHost + "/");
    if (!listen || settings.listenPort < 0 || settings.listenPort > 65535) {
        error = "--listen needs HOST:PORT";
        return false;
    }
    if (!tls && !listen->isLoopback()) {
        error = "plain HTTP is allowed on the loopback interface only: give --tls-cert and --tls-key to listen on " +
                settings.listenHost;
        return false;
    }
    // Has to come before the replica test, which looks at the database address: a replica beside
    // the default SQLite file is refused.
    if (settings.database.empty()) settings.database = defaultDatabasePath();
    if (!settings.readReplica.empty() &&
        (!isPostgresAddress(settings.readReplica) || !isPostgresAddress(settings.database))) {
        error = "a read replica is a postgresql:// address beside a PostgreSQL database";
        return false;
    }
    if (settings.assets.empty()) settings.assets = INKSTRIDE_ASSETS;
    if (settings.verificationConstant.empty()) settings.verificationConstant = BuildSettings::stateSecret();
    if (!settings.publicBaseUrl.empty()) {
        while (!settings.publicBaseUrl.empty() && settings.publicBaseUrl.back() == '/')
            settings.publicBaseUrl.pop_back();
        const auto base = Url::parse(settings.publicBaseUrl);
        if (!base || base->path != "/" || !base->query.empty()) {
            error = "public_base_url must be scheme://host[:port], without a path";
            return false;
        }
        if (base->scheme != "https" && !base->isLoopback()) {
            error = "public_base_url must be https unless it is on the loopback interface";
            return false;
        }
    }
    if (settings.threads < 1 || settings.threads > 1024) {
        error = "threads must lie within 1 and 1024";
        return false;
    }
    // Zero or less means choose by the threads: 8 threads get 8 connections, 512 get 32. The range
    // of threads is tested above, so the result is at least 1.
    if (settings.databaseConnections <= 0) settings.databaseConnections = std::min(settings.threads, 32);
    if (settings.keepAliveRequests < 1) {
        error = "keep_alive_requests must be at least 1";
        return false;
    }
    if (settings.sqliteSynchronous != "full" && settings.sqliteSynchronous != "normal") {
        error = "sqlite_synchronous must be full or normal";
        return false;
    }
    // A ghost arrives inside a request body, so a smaller body limit would make the ghost limit
    // unreachable.
    if (settings.maxGhostBytes == 0 || settings.maxBodyBytes < settings.maxGhostBytes) {
        error = "max_body_bytes must be at least max_ghost_bytes, which must not be 0";
        return false;
    }
    if (settings.stateWindowSeconds <= 0 || settings.tokenLifetimeDays <= 0 || settings.friendsListLimit <= 0) {
        error = "state_window_seconds, token_lifetime_days and friends_list_limit must be positive";
        return false;
    }
    // Checked with local identities too, so a bad provider address stops the start in either mode.
    for (const std::string* url : {&settings.providers.googleTokenUrl, &settings.providers.googleUserInfoUrl,
                                   &settings.providers.facebookGraphUrl, &settings.providers.twitterApiUrl}) {
        const auto parsed = Url::parse(*url);
        if (!parsed || (parsed->scheme != "https" && !parsed->isLoopback())) {
            error = "provider addresses must be https (http only on the loopback interface)";
            return false;
        }
    }
    return true;
}

}  // namespace server
