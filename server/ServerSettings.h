#pragma once
// Everything the server is told: command-line options over the configuration file (--config), over
// the defaults below. Secrets (client secrets, the verification constant, a database password) belong
// in the configuration file, never on a command line that other users can list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ProviderSettings {
    std::string googleClientId, googleClientSecret;
    std::string googleTokenUrl = "https://oauth2.googleapis.com/token";
    std::string googleUserInfoUrl = "https://openidconnect.googleapis.com/v1/userinfo";
    std::string facebookAppId, facebookAppSecret;
    std::string facebookGraphUrl = "https://graph.facebook.com";
    std::string twitterConsumerKey, twitterConsumerSecret;
    std::string twitterApiUrl = "https://api.twitter.com";
    // Certificate authorities for the providers' HTTPS instead of the system's (a stand-in provider).
    std::string caFile;
};

struct ServerSettings {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;  // 0: any free port (printed)
    std::string tlsCertificate, tlsKey;
    std::string database;     // SQLite file or postgresql:// address; default: the data folder's file
    std::string readReplica;  // a postgresql:// replica of it for the list queries; "" for none
    std::string assets;       // the game's assets
    // The address players reach the server at (result pages, pictures); default from --listen.
    std::string publicBaseUrl;
    // The sign-in state's shared constant (40 letters and digits in a release of the game).
    std::string verificationConstant;
    bool localIdentities = false;  // --identity local: the built-in stand-in provider
    ProviderSettings providers;

    // A thread serves one connection at a time, so as many as connections are expected at once.
    int threads = 512;
    // Requests one connection may make before the server closes it: a thread serves one connection
    // at a time, so this is what lets waiting connections have their turn.
    int keepAliveRequests = 100;
    int databaseConnections = 0;  // 0: as many as threads, at most 32
    std::string sqliteSynchronous = "full";
    size_t maxBodyBytes = 2 * 1024 * 1024;
    size_t maxGhostBytes = 512 * 1024;  // the document, decoded: about half an hour of samples
    // Token buckets, requests per second and burst; a rate of 0 switches a limit off.
    double addressRate = 50.0, addressBurst = 200.0;
    double tokenRate = 10.0, tokenBurst = 60.0;
    // Peers (a load balancer) whose X-Forwarded-For names the client for the address limit.
    std::vector<std::string> trustedProxies;
    int64_t stateWindowSeconds = 600;
    int64_t tokenLifetimeDays = 365;
    int friendsListLimit = 100;
};

// The default database file: $XDG_DATA_HOME/inkstride/records.sqlite (~/.local/share/... without it).
std::string defaultDatabasePath();

// Reads "key = value" lines ("#" starts a comment) into `settings`. Unknown keys and bad values are
// refused with a message naming the line (never its value).
[[nodiscard]] bool readConfigFile(const std::string& path, ServerSettings& settings, std::string& error);

// Checks the settings as a whole and fills in what follows from others. False with a message.
[[nodiscard]] bool finishSettings(ServerSettings& settings, std::string& error);

}  // namespace server
