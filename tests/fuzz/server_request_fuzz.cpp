// The record server's readers of outside input on arbitrary bytes: form bodies and queries, the
// sign-in state, JSON from providers, addresses, level times, and whole requests through the server
// (on a scratch SQLite file). The first byte picks what the rest is given to. Whatever goes in, every
// answer of an endpoint is a status with a JSON body, and a form that parses has no empty or repeated
// name.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "server/Database.h"
#include "server/Form.h"
#include "server/Json.h"
#include "server/LevelCatalogue.h"
#include "server/Log.h"
#include "server/RecordApi.h"
#include "server/RecordServer.h"
#include "server/SignInState.h"
#include "server/Storage.h"
#include "server/Url.h"

namespace {

// Spreads inputs over the small parsers and the whole request path by the first byte, with the
// remaining bytes as text. One Server, built on the first call, serves the whole process, so rows
// written by one input are still in the database for the next. A broken expectation ends in fail,
// whose abort skips static destructors and so leaves the scratch folder on disk.
void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct Server {
    std::string folder;
    std::unique_ptr<server::LevelCatalogue> levels;
    std::unique_ptr<server::Storage> storage;
    server::ServerSettings settings;
    std::unique_ptr<server::RecordServer> records;

    Server() {
        server::setLogSink([](const std::string&) {});
        // mkdtemp replaces the X's in place, so this must be a writable array; folder keeps a copy
        // of the resulting path.
        char pattern[] = "/tmp/server-fuzz-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::string error;
        levels = server::LevelCatalogue::load(INKSTRIDE_ASSETS, &error);
        if (!levels) fail("no levels");
        server::DatabaseOptions options;
        options.address = folder + "/records.sqlite";
        options.sqliteSynchronous = "normal";
        storage = std::make_unique<server::Storage>(server::openDatabase(options));
        storage->migrate();
        settings.localIdentities = true;
        settings.publicBaseUrl = "http://127.0.0.1:8080";
        settings.verificationConstant = "FuzzConstant";
        settings.addressRate = 0;
        settings.tokenRate = 0;
        records = std::make_unique<server::RecordServer>(*storage, *levels, settings);
    }
    ~Server() {
        // Teardown order matters: records was built on *storage, so it goes first, and storage
        // goes before the folder holding its database file is deleted. The error_code overload
        // keeps a failed removal from throwing out of the destructor.
        records.reset();
        storage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    // Must come before data[0] is read; a single byte is enough and gives an empty text.
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (pick % 8) {
        case 0: {
            if (const auto form = server::Form::parse(text)) {
                std::set<std::string> names;
                // insert returns false in second for a name already in the set, which is how a
                // repeat is caught.
                for (const auto& field : form->fields()) {
                    if (field.name.empty() || !names.insert(field.name).second) fail("a bad form was accepted");
                }
            }
            break;
        }
        case 1:
            (void)server::readSignInState(text, server.settings.verificationConstant);
            break;
        case 2: {
            if (const auto value = server::JsonValue::parse(text)) (void)value->memberText("x");
            break;
        }
        case 3:
            (void)server::Url::parse(text);
            break;
        case 4: {
            if (const auto time = server::RecordApi::parseTime(text)) {
                // Compares optionals, so a formatted time that no longer parses fails just like
                // one that parses to another value.
                if (*time < 0 || server::RecordApi::parseTime(server::RecordApi::formatTime(*time)) != time) {
                    fail("a level time does not survive writing and reading back");
                }
            }
            break;
        }
        // Remainders 5, 6 and 7 all land here, so three of every eight first bytes make a whole
        // request.
        default: {
            static const char* const kPaths[] = {
                "/record/get",   "/record/friends/get",    "/record/update",          "/user/status/get",
                "/google/login", "/twitter/login/request", "/twitter/login/callback", "/local/google/authorize"};
            // The low three bits chose the case, so the upper five choose the path: 45 gives 45 %
            // 8 = 5, then 45 >> 3 = 5, /twitter/login/request.
            const size_t route = (pick >> 3) % (sizeof kPaths / sizeof kPaths[0]);
            server::ApiRequest request;
            request.path = kPaths[route];
            request.peer = "127.0.0.1";
            // The first four paths take the text as a POST body, the others as a GET query, so
            // reordering kPaths changes the method used.
            if (route < 4) {
                request.method = "POST";
                request.body = text;
            } else {
                request.method = "GET";
                request.query = text;
            }
            const server::ApiResponse response = server.records->handle(request);
            if (response.status < 200 || response.status > 599) fail("an answer without a status");
            // Other content types are held only to the status range above.
            if (response.contentType == "application/json" && !server::JsonValue::parse(response.body)) {
                fail("an answer that is not JSON");
            }
            break;
        }
    }
    return 0;
}
