#include "ServerMain.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelCatalogue.h"
#include "RunCheck.h"

namespace server {

namespace {

int checkRunCommand(const std::vector<std::string>& args) {
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: inkstride-server check-run ASSETS WORLD STAGE LEVEL TIME GHOST.json\n");
        return 2;
    }
    std::string error;
    auto catalogue = LevelCatalogue::load(args[0], &error);
    if (!catalogue) {
        std::fprintf(stderr, "inkstride-server: %s\n", error.c_str());
        return 2;
    }
    const LevelId id{std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), std::atoi(args[3].c_str())};
    const CheckedLevel* level = catalogue->find(id);
    if (!level) {
        std::fprintf(stderr, "inkstride-server: no such level\n");
        return 2;
    }
    std::ifstream in(args[5]);
    std::stringstream ghost;
    ghost << in.rdbuf();
    const RunVerdict verdict =
        checkRun(*level, catalogue->limits(), std::strtod(args[4].c_str(), nullptr), ghost.str());
    std::printf("%s\n", verdict.plausible ? "plausible" : verdict.reason.c_str());
    return verdict.plausible ? 0 : 1;
}

}  // namespace

int serverMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "check-run") return checkRunCommand({args.begin() + 1, args.end()});
    return 2;
}

}  // namespace server
