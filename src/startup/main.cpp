// The game's executable: reads the options and runs the application.

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/OptionParser.h"
#include "startup/GameApplication.h"

// Turns the command line into GameOptions and lets the application run on them; help ends on
// stdout with status 0, a bad option on stderr with status 2, and otherwise the application's own
// result is the exit status.
int main(int argc, char** argv) {
    GameOptions options;
    engine::OptionParser parser("inkstride", GameApplication::SYNOPSIS);
    GameApplication::declareOptions(parser, options);
    switch (parser.parse(argc, argv)) {
        case engine::OptionParser::Outcome::HELP:
            std::fputs(parser.usage().c_str(), stdout);
            return 0;
        case engine::OptionParser::Outcome::ERROR:
            std::fprintf(stderr, "inkstride: %s\n%s", parser.error().c_str(), parser.usage().c_str());
            return 2;
        case engine::OptionParser::Outcome::RUN:
            break;
    }
    engine::log("Inkstride is starting");
    // Copied first, because the next line moves from `options`.
    const engine::RunOptions run = options.run;
    GameApplication application(std::move(options));
    return application.run(run);
}
