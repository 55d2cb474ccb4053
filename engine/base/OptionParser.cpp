/*
 * Turns an argument list into checked values written straight into the caller's variables, driven
 * by a table of declarations. The typed declaring calls all go through option(), wrapping their
 * target in a callback that checks the text and stores it. parse() walks the arguments once,
 * gathers the values an option names and hands them to its callback, whose returned text becomes
 * the error. Targets are held by reference, so they must outlive the last parse, and declarations
 * have to come before it. usage() lays out its text from the same table.
 */
#include "engine/base/OptionParser.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

// Created on first use and kept from then on. Numbers read through it take "." as the decimal
// point, whatever locale the program has set.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A lone "-" is no option and so counts as a positional argument, while "-5" does look like an
// option here.
bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

OptionParser::OptionParser(std::string program, std::string synopsis)
    : _program(std::move(program)), _synopsis(std::move(synopsis)) {}

// strtol_l would skip leading white space, so that is refused up front along with empty text.
// `out` changes only on success.
bool OptionParser::readInteger(const std::string& text, long& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // The conversion sets errno on overflow but does not clear it on success, so a stale error
    // would make a good number fail.
    errno = 0;
    const long value = strtol_l(text.c_str(), &end, 10, cLocale());
    // The whole text must be used up: "12x" stops at the "x" and is refused.
    if (*end != '\0' || errno != 0) return false;
    out = value;
    return true;
}

bool OptionParser::readNumber(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    // "inf" and "nan" convert without an error, so they need the separate finite test.
    if (*end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// For "1280x720" the "x" is at 4, giving "1280" and "720". "1280x" fails on its empty second half
// and "1x2x3" on "2x3". Both outputs are written together, after the range test, so a refused size
// leaves them as they were.
bool OptionParser::readSize(const std::string& text, long min, long max, long& width, long& height) {
    const size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !readInteger(text.substr(0, x), w) || !readInteger(text.substr(x + 1), h)) {
        return false;
    }
    if (w < min || w > max || h < min || h > max) return false;
    width = w;
    height = h;
    return true;
}

void OptionParser::option(const std::string& name, std::vector<std::string> valueNames, bool lastOptional,
                          const std::string& help, Apply apply, const std::string& missing) {
    // Declaring a name again replaces the earlier entry and moves it to the end of the usage list,
    // so find() has one match at most.
    _declarations.erase(std::remove_if(_declarations.begin(), _declarations.end(),
                                       [&](const Declaration& d) { return d.name == name; }),
                        _declarations.end());
    const bool optional = lastOptional && !valueNames.empty();
    _declarations.push_back(Declaration{name, std::move(valueNames), optional, help, std::move(apply), missing});
}

void OptionParser::flag(const std::string& name, const std::string& help, bool& out) {
    option(name, {}, false, help, [&out](const std::vector<std::string>&) {
        out = true;
        return std::string();
    });
}

void OptionParser::text(const std::string& name, const std::string& valueName, const std::string& help,
                        std::string& out) {
    option(name, {valueName}, false, help, [&out](const std::vector<std::string>& values) {
        out = values[0];
        return std::string();
    });
}

void OptionParser::integer(const std::string& name, const std::string& valueName, const std::string& help, long& out,
                           long min, long max) {
    // The name and limits are captured by value because the callback runs in parse(), long after
    // these parameters are gone; only the target is a reference.
    option(name, {valueName}, false, help, [&out, name, min, max](const std::vector<std::string>& values) {
        long value = 0;
        if (!readInteger(values[0], value) || value < min || value > max) {
            return name + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", not \"" + values[0] + "\"";
        }
        out = value;
        return std::string();
    });
}

void OptionParser::number(const std::string& name, const std::string& valueName, const std::string& help, double& out,
                          double lowerBound, double max) {
    option(name, {valueName}, false, help, [&out, name, lowerBound, max](const std::vector<std::string>& values) {
        double value = 0;
        // The lower bound is exclusive: with a bound of 0, "0" is refused and "0.5" passes. The
        // maximum itself is accepted.
        if (!readNumber(values[0], value) || !(value > lowerBound) || value > max) {
            char range[96];
            std::snprintf(range, sizeof range, " needs a number above %g and at most %g, not \"", lowerBound, max);
            return name + range + values[0] + "\"";
        }
        out = value;
        return std::string();
    });
}

void OptionParser::positional(const std::string& help, std::vector<std::string>& out) {
    _positional = &out;
    _positionalHelp = help;
}

// The pointer leads into the vector of declarations, so another call of option() can invalidate
// it.
const OptionParser::Declaration* OptionParser::find(const std::string& name) const {
    for (const Declaration& d : _declarations) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

OptionParser::Outcome OptionParser::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parse(arguments);
}

// Values are stored as the walk proceeds, so those read before an error or a help request stay
// stored.
OptionParser::Outcome OptionParser::parse(const std::vector<std::string>& arguments) {
    _error.clear();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Tested before the table, so a declaration named "--help" or "-h" would not be reached.
        // As the required value of an option, the same text is consumed below and does not ask for
        // help.
        if (argument == "--help" || argument == "-h") return Outcome::HELP;
        if (!isOption(argument)) {
            if (!_positional) {
                _error = "unexpected argument \"" + argument + "\"";
                return Outcome::ERROR;
            }
            _positional->push_back(argument);
            continue;
        }
        const Declaration* declaration = find(argument);
        if (!declaration) {
            _error = "unknown option " + argument;
            return Outcome::ERROR;
        }
        std::vector<std::string> values;
        for (size_t k = 0; k < declaration->valueNames.size(); ++k) {
            const bool optional = declaration->lastOptional && k + 1 == declaration->valueNames.size();
            const bool present = i + 1 < arguments.size();
            // With the value names X and Y, Y optional, "3 --seed" yields just "3": the callback
            // gets one value and must check the count before using a second.
            if (optional && (!present || isOption(arguments[i + 1]))) break;
            // The declaration's own text takes precedence over the generated one, such as "--size
            // needs 2 values: W H".
            if (!present && !declaration->missing.empty()) {
                _error = declaration->missing;
                return Outcome::ERROR;
            }
            if (!present) {
                _error = argument + " needs " + std::to_string(declaration->valueNames.size()) +
                         (declaration->valueNames.size() == 1 ? " value: " : " values: ");
                for (size_t n = 0; n < declaration->valueNames.size(); ++n) {
                    _error += (n ? " " : "") + declaration->valueNames[n];
                }
                return Outcome::ERROR;
            }
            // A required value is taken even if it starts with "-", which lets "--seed -5" work.
            // Advancing `i` keeps the outer loop from reading it again as an argument.
            values.push_back(arguments[++i]);
        }
        _error = declaration->apply(values);
        if (!_error.empty()) return Outcome::ERROR;
    }
    return Outcome::RUN;
}

std::string OptionParser::usage() const {
    std::string text = "usage: " + _program + (_synopsis.empty() ? "" : " " + _synopsis) + "\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Declaration& d : _declarations) {
        std::string left = d.name;
        for (size_t k = 0; k < d.valueNames.size(); ++k) {
            const bool optional = d.lastOptional && k + 1 == d.valueNames.size();
            left += optional ? " [" + d.valueNames[k] + "]" : " " + d.valueNames[k];
        }
        rows.emplace_back(left, d.help);
    }
    rows.emplace_back("--help", "show this text");
    // The help column starts two spaces after the longest left part: if that is "--seed N" (8),
    // "--help" (6) is followed by 4 spaces.
    size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    if (_positional && !_positionalHelp.empty()) text += _positionalHelp + "\n";
    text += "options:\n";
    for (const auto& row : rows) {
        text += "  " + row.first + std::string(width - row.first.size() + 2, ' ') + row.second + "\n";
    }
    return text;
}

}  // namespace engine
