#pragma once
// Command-line options: each one declared with its name, the names of its values and a line of help,
// so that the usage text lists every option there is, in the order declared. "--help" and "-h" are
// built in. Unknown options, missing values and values a declaration refuses are errors that name the
// option. Shared by the game, its tools and the record server.
//
//   engine::OptionParser options("inkstride-level", "COMMAND FILE... [options]");
//   options.flag("--verbose", "show the engine's log", verbose);
//   options.integer("--seed", "N", "seed of the background's dots", seed, LONG_MIN, LONG_MAX);
//   options.positional("COMMAND FILE...", words);
//   switch (options.parse(argc, argv)) { ... }

#include <functional>
#include <string>
#include <vector>

namespace engine {

class OptionParser {
public:
    enum class Outcome {
        RUN,    // every argument was understood
        HELP,   // "--help" or "-h": show usage() and stop (status 0)
        ERROR,  // error() says what is wrong: show it and usage() and stop (status 2)
    };

    // Checks and stores the values of one option; returns what is wrong with them, "" when nothing.
    using Apply = std::function<std::string(const std::vector<std::string>& values)>;

    // `synopsis`: what follows the program's name in the first line of the usage text.
    OptionParser(std::string program, std::string synopsis);

    // "NAME": sets `out` to true.
    void flag(const std::string& name, const std::string& help, bool& out);
    // "NAME VALUE": any text, stored as given.
    void text(const std::string& name, const std::string& valueName, const std::string& help, std::string& out);
    // "NAME N": a whole decimal number within [min, max].
    void integer(const std::string& name, const std::string& valueName, const std::string& help, long& out, long min,
                 long max);
    // "NAME X": a finite decimal number (read in the "C" locale) above `lowerBound` and at most `max`.
    void number(const std::string& name, const std::string& valueName, const std::string& help, double& out,
                double lowerBound, double max);
    // The general form: "NAME V1 V2 ..." with one value per name in `valueNames`. When `lastOptional`,
    // the last value may be left out (it is taken only when the next argument is not an option).
    // `missing`: the error when values are missing (default: "NAME needs N values: ...").
    void option(const std::string& name, std::vector<std::string> valueNames, bool lastOptional,
                const std::string& help, Apply apply, const std::string& missing = "");
    // Arguments that are no option (commands, files), in order. Without this they are errors.
    void positional(const std::string& help, std::vector<std::string>& out);

    // Reads argv[1..argc-1]. Options may come in any order and between positional arguments; an option
    // given twice keeps the later values.
    [[nodiscard]] Outcome parse(int argc, const char* const* argv);
    [[nodiscard]] Outcome parse(const std::vector<std::string>& arguments);
    // What is wrong, after ERROR ("unknown option --x", "--frames needs a whole number ...").
    const std::string& error() const { return _error; }
    // "usage: PROGRAM SYNOPSIS" and one line per option with its values and help.
    std::string usage() const;

    // The readers behind integer() and number(), for options of the general form.
    [[nodiscard]] static bool readInteger(const std::string& text, long& out);
    [[nodiscard]] static bool readNumber(const std::string& text, double& out);
    // "WxH" with whole numbers within [min, max] each.
    [[nodiscard]] static bool readSize(const std::string& text, long min, long max, long& width, long& height);

private:
    struct Declaration {
        std::string name;
        std::vector<std::string> valueNames;
        bool lastOptional = false;
        std::string help;
        Apply apply;
        std::string missing;
    };
    const Declaration* find(const std::string& name) const;

    std::string _program;
    std::string _synopsis;
    std::vector<Declaration> _declarations;
    std::vector<std::string>* _positional = nullptr;
    std::string _positionalHelp;
    std::string _error;
};

}  // namespace engine
