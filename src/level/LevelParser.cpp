#include "level/LevelParser.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/base/Log.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "level/Crossings.h"
#include "level/Outline.h"

namespace {

using XmlNode = rapidxml::xml_node<char>;

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// ASCII letters: with bit 5 set, the lower-case ones.
constexpr bool isLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
// ' ', or '\t', '\n', '\v', '\f', '\r' (9 to 13).
constexpr bool isBlank(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }

// isBlank of every byte, for the scans of path data.
constexpr std::array<bool, 256> kBlanks = [] {
    std::array<bool, 256> blanks{};
    for (int c = 0; c < 256; ++c) blanks[static_cast<size_t>(c)] = isBlank(static_cast<char>(c));
    return blanks;
}();

// The command string that begins at `begin` and whose letter is at `letter` (the same place for the
// first command string, one character later for the others): it ends before the next letter, or with
// the data (npos when there is no next letter, the end of the data as `end`). Its tokens (runs of
// non-blanks) are counted into `tokens`, the one that holds the letter among them.
size_t scanCommand(std::string_view data, size_t letter, size_t& tokens) {
    const char* c = data.data() + letter + 1;
    const char* const end = data.data() + data.size();
    size_t count = 1;
    bool blank = false;  // the letter itself is no blank
    for (; c != end; ++c) {
        if (isLetter(*c)) break;
        const bool next = kBlanks[static_cast<unsigned char>(*c)];
        count += blank && !next;
        blank = next;
    }
    tokens = count;
    return c == end ? std::string_view::npos : static_cast<size_t>(c - data.data());
}

// The first letter of `data`, npos when it has none.
size_t firstLetter(std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (isLetter(data[i])) return i;
    }
    return std::string_view::npos;
}

// A plain decimal at `c`: an optional minus, digits with an optional fraction, at most 15 digits; `c`
// is moved past it. The digits as a whole number are exact in a double, and so is the power of ten
// they are divided by, so the one rounding of the division gives the nearest double, as from_chars
// and strtod do. False when there is none (or more digits).
bool readPlainDecimal(const char*& c, const char* end, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    auto digit = [](char d) { return static_cast<unsigned>(d - '0'); };
    const bool negative = c != end && *c == '-';
    const char* const first = c + negative;
    const char* at = first;
    uint64_t digits = 0;  // wraps beyond 19 digits, which are not read here
    for (; at != end && digit(*at) < 10; ++at) digits = digits * 10 + digit(*at);
    size_t count = static_cast<size_t>(at - first), fraction = 0;
    if (at != end && *at == '.') {
        const char* const point = ++at;
        for (; at != end && digit(*at) < 10; ++at) digits = digits * 10 + digit(*at);
        fraction = static_cast<size_t>(at - point);
        count += fraction;
    }
    if (count == 0 || count > 15) return false;
    value = static_cast<double>(digits) / kPowersOfTen[fraction];
    if (negative) value = -value;
    c = at;
    return true;
}

// `field` read as strtod reads it in the "C" locale (the number at its start, 0 when there is none).
// A field that is one plain number, as nearly every coordinate is, is read without a copy; anything
// else (a sign, a unit, hexadecimal, out of range) goes to strtod itself, so both give the same value.
double readField(std::string_view field) {
    double value = 0.0;
    const char* c = field.data();
    const char* const end = c + field.size();
    if (readPlainDecimal(c, end, value) && c == end) return value;
    auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error == std::errc() && stop == end) return value;
    return strtod_l(std::string(field).c_str(), nullptr, cLocale());
}

const char* attributeValue(XmlNode* node, const char* name) {
    rapidxml::xml_attribute<char>* attribute = node->first_attribute(name);
    return attribute ? attribute->value() : nullptr;
}

// Within MAX_COORDINATE either way: NaN fails the comparison, an infinity is beyond the bound.
bool withinRange(double value) { return std::fabs(value) <= LevelParser::MAX_COORDINATE; }

// Shapes read between two progress reports.
constexpr size_t kShapesPerReport = 64;

// Deepest element nesting of an XML text as the XML reader will recurse into it: comments, CDATA
// sections, processing instructions and declarations are skipped the way the reader skips them, and
// quotes inside tags are respected, so markup inside them counts for nothing. Never below the reader's
// own count. Stops counting once past `limit`.
int elementNesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    size_t i = 0;
    auto skipPast = [&](std::string_view end) {
        size_t found = text.find(end, i);
        i = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while (i < text.size() && deepest <= limit) {
        if (text[i] != '<') {
            const void* next = std::memchr(text.data() + i, '<', text.size() - i);
            if (!next) break;
            i = static_cast<size_t>(static_cast<const char*>(next) - text.data());
        }
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i += 4;
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i += 9;
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            i += 2;
            skipPast("?>");
        } else if (rest.starts_with("<!DOCTYPE") && rest.size() > 9 && isBlank(rest[9])) {
            // A document type declaration may hold an internal subset in brackets.
            int brackets = 0;
            for (i += 9; i < text.size(); ++i) {
                if (text[i] == '[')
                    ++brackets;
                else if (text[i] == ']')
                    --brackets;
                else if (text[i] == '>' && brackets <= 0)
                    break;
            }
            ++i;
        } else if (rest.starts_with("<!")) {
            i += 2;
            skipPast(">");
        } else if (rest.starts_with("</")) {
            depth = std::max(0, depth - 1);
            i += 2;
            skipPast(">");
        } else {
            size_t j = i + 1;
            for (; j < text.size(); ++j) {
                char c = text[j];
                if (c == '"' || c == '\'') {
                    // Everything up to the closing quote (path data, mostly) at once.
                    const void* end = std::memchr(text.data() + j + 1, c, text.size() - j - 1);
                    if (!end) {
                        j = text.size();
                        break;
                    }
                    j = static_cast<size_t>(static_cast<const char*>(end) - text.data());
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= text.size()) break;
            if (text[j - 1] != '/') deepest = std::max(deepest, ++depth);
            i = j + 1;
        }
    }
    return deepest;
}

}  // namespace

LevelParser::LevelParser(std::unique_ptr<LevelPieceBuilder> builder, std::optional<int> curveResolution,
                         LevelBuildObserver observer)
    : _builder(std::move(builder)), _curveResolution(curveResolution), _observer(std::move(observer)) {}

LevelParser::LevelParser(LevelParser&&) noexcept = default;
LevelParser& LevelParser::operator=(LevelParser&&) noexcept = default;
LevelParser::~LevelParser() = default;

LevelParser LevelParser::readOnly(const std::string& levelName, std::optional<int> curveResolution) {
    LevelParser parser(nullptr, curveResolution, nullptr);
    parser.readLevel(levelName);
    return parser;
}

LevelParser LevelParser::readOnly(const Text& text, std::optional<int> curveResolution) {
    LevelParser parser(nullptr, curveResolution, nullptr);
    parser.readText(text);
    return parser;
}

void LevelParser::readLevel(const std::string& levelName) {
    generateFilePath(levelName);
    if (_filePath.empty()) return;
    std::string svg, problem;
    if (readLevelFile(_filePath, svg, problem)) {
        parseXML(svg);
    } else {
        refuse("SVG: Couldn't read the file: " + problem);
    }
    countMessagesNotShown();
}

void LevelParser::readText(const Text& text) {
    _filePath = text.filePath;
    if (text.svg.size() > MAX_FILE_BYTES) {
        refuse("SVG: Couldn't read the file: it has " + std::to_string(text.svg.size()) + " bytes, at most " +
               std::to_string(MAX_FILE_BYTES) + " are allowed");
    } else {
        parseXML(text.svg);
    }
    countMessagesNotShown();
}

bool LevelParser::readLevelFile(const std::string& path, std::string& text, std::string& problem) {
    text.clear();
    // Non-blocking, so that a FIFO or a device in the file's place cannot hold the reader in open().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > MAX_FILE_BYTES) {
        problem = "it has " + std::to_string(info.st_size) + " bytes, at most " + std::to_string(MAX_FILE_BYTES) +
                  " are allowed";
    } else {
        text.reserve(static_cast<size_t>(info.st_size));
        char buffer[65536];
        ok = true;
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0) break;
            // A file that grows while it is read is cut off at the limit, not read for ever.
            if (text.size() + static_cast<size_t>(got) > MAX_FILE_BYTES) {
                problem = "it has more than " + std::to_string(MAX_FILE_BYTES) + " bytes";
                ok = false;
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

void LevelParser::showMessage(const std::string& text) const {
    // Every message is a message box a player has to close: a broken file must not bring thousands.
    if (_messages.size() >= MAX_MESSAGES) {
        ++_messagesNotShown;
        return;
    }
    _messages.push_back(text);
    engine::showMessageBox(_filePath + " couldn't be loaded", text);
}

void LevelParser::countMessagesNotShown() {
    if (_messagesNotShown == 0) return;
    _messages.push_back(std::to_string(_messagesNotShown) + " more messages not shown");
    engine::showMessageBox(_filePath + " couldn't be loaded", _messages.back());
}

bool LevelParser::reportProgress(LevelBuildProgress::Phase phase, float fraction) const {
    if (_stopped) return false;
    if (_observer && !_observer(LevelBuildProgress{phase, fraction})) _stopped = true;
    return !_stopped;
}

void LevelParser::refuse(const std::string& reason) {
    if (!reason.empty()) showMessage(reason);
    // The pieces are autoreleased nodes that nobody adopts. Their bodies stay in the world, which is
    // dropped with the refused level (destroying them one by one costs the physics engine a search of
    // its move buffer per edge: minutes for a large outline).
    _tracks.clear();
    _obstacles.clear();
    _trackOutlines.clear();
    _obstacleOutlines.clear();
    for (auto& kind : _cleanOutlines) kind.clear();
    _gameElements = 0;
    _finishPosition.reset();
    _refused = true;
}

void LevelParser::checkCrossings() {
    // The walls as the physics engine gets them: the clean outlines (what Obstacle::cleanPath() holds
    // when the pieces are built), made when each outline was accepted.
    std::vector<const std::vector<engine::Vec2>*> rings;
    rings.reserve(_cleanOutlines[0].size() + _cleanOutlines[1].size());
    double edges = 0;
    for (const auto& kind : _cleanOutlines) {
        for (const auto& ring : kind) {
            rings.push_back(&ring);
            edges += static_cast<double>(ring.size());
        }
    }
    // Two edges cross at most once: so few edges cannot cross more often than allowed.
    if (edges * (edges - 1) / 2 <= MAX_CROSSINGS) return;
    // Nor can edges that seldom share a place: the count is made only when that does not show it.
    if (crossingsSurelyAtMost(rings, MAX_CROSSINGS)) return;
    const double crossings = estimateCrossings(rings, MAX_CROSSINGS);
    if (crossings > MAX_CROSSINGS) {
        refuse("Level: the outlines cross themselves and one another about " +
               std::to_string(static_cast<long long>(crossings)) + " times, at most " +
               std::to_string(static_cast<long long>(MAX_CROSSINGS)) + " crossings are allowed");
    }
}

void LevelParser::generateFilePath(const std::string& levelName) {
    _filePath = "Levels/" + levelName + ".svg";
    std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(_filePath);
    if (fullPath.empty()) {
        showMessage("Level file doesn't exist");
        _filePath.clear();
        return;
    }
    _filePath = fullPath;
}

void LevelParser::parseXML(std::string_view svg) {
    if (!reportProgress(LevelBuildProgress::Phase::READING, 0.f)) {
        refuse("");
        return;
    }
    if (elementNesting(svg, MAX_NESTING) > MAX_NESTING) {
        showMessage("SVG: Couldn't read the file: elements are nested deeper than " + std::to_string(MAX_NESTING) +
                    " levels");
        return;
    }
    // Line breaks become blanks, as XML's attribute normalisation would make them, so path data that an
    // editor wrapped over two lines keeps its numbers apart.
    std::vector<char> buffer(svg.begin(), svg.end());
    for (char& c : buffer) c = c == '\n' || c == '\r' ? ' ' : c;
    buffer.push_back('\0');

    rapidxml::xml_document<char> document;
    try {
        document.parse<rapidxml::parse_no_data_nodes>(buffer.data());
    } catch (const rapidxml::parse_error& error) {
        showMessage(std::string("SVG: Couldn't read the file: ") + error.what());
        return;
    }

    XmlNode* root = document.first_node("svg");
    if (!root) {
        showMessage("SVG: Couldn't find the svg root element");
        return;
    }
    if (!attributeValue(root, "width")) showMessage("SVG: Couldn't read document width");
    // A decimal, positive height, and perhaps a unit after it ("11250px").
    const char* height = attributeValue(root, "height");
    double heightValue = 0.0;
    if (height) {
        const char* number = height;
        while (isBlank(*number)) ++number;
        const size_t length = decimalNumberLength(number, false);
        heightValue = length > 0 ? strtod_l(std::string(number, length).c_str(), nullptr, cLocale()) : 0.0;
    }
    if (!(heightValue > 0.0) || !std::isfinite(heightValue)) {
        showMessage(height
                        ? "SVG: Couldn't read document height: \"" + std::string(height) + "\" is not a positive number"
                        : "SVG: Couldn't read document height");
        return;
    }
    _documentHeight = heightValue;
    _documentRead = true;
    _text = buffer.data();
    _textSize = buffer.size();

    for (XmlNode* group = root->first_node("g"); group && !_refused; group = group->next_sibling()) readGroup(group);
    _text = nullptr;
    if (_stopped) {
        engine::log("Reading of %s stopped", _filePath.c_str());
        refuse("");
    }
    if (_refused) return;

    checkCrossings();
    if (_refused) return;
    if (_gameElements > 1) {
        showMessage("Game: the file has " + std::to_string(_gameElements) +
                    " game elements, only the last one is used: a level has one start and one finish");
    }
    // One finish, of the game element that counts: earlier ones leave no body behind.
    if (_builder && _finishPosition) _finish = _builder->createFinish(*_finishPosition);
}

void LevelParser::readGroup(XmlNode* group) {
    const char* groupType = nullptr;
    if (XmlNode* entity = group->first_node("entity")) groupType = attributeValue(entity, "type");

    size_t shapes = 0;
    for (XmlNode* shape = group->first_node(); shape && !_refused; shape = shape->next_sibling()) {
        if (++shapes % kShapesPerReport == 0 && _text && _textSize > 0) {
            const float read = static_cast<float>(shape->name() - _text) / static_cast<float>(_textSize);
            if (!reportProgress(LevelBuildProgress::Phase::READING, LevelBuildProgress::SURFACE_START * read)) return;
        }
        std::string_view name(shape->name(), shape->name_size());
        if (name == "path") {
            const char* data = attributeValue(shape, "d");
            if (!data) {
                showMessage("Path: Couldn't read path data (no d attribute)");
                continue;
            }
            std::vector<engine::Vec2> points;
            const bool read = getPathFromData(data, points);
            if (_overLimit) {
                refuse("");
                return;
            }
            if (!read) continue;
            _pointsRead += points.size();
            if (_trackOutlines.size() + _obstacleOutlines.size() >= MAX_SHAPES) {
                refuse("Level: more than " + std::to_string(MAX_SHAPES) +
                       " paths (tracks and obstacles together), the level is not loaded");
                return;
            }
            createObjectFromPath(groupType ? groupType : "track", std::move(points));
        } else if (name == "rect") {
            auto number = [&](const char* attribute) {
                const char* value = attributeValue(shape, attribute);
                return value ? readNumber(value) : 0.0;
            };
            double x = number("x"), y = number("y"), width = number("width"), height = number("height");
            engine::Rect rect(static_cast<float>(x), static_cast<float>(_documentHeight - y - height),
                              static_cast<float>(width), static_cast<float>(height));
            createObjectFromRect(groupType ? groupType : "finish", rect);
        } else if (name == "game") {
            readGameProperties(shape);
        }
    }
}

void LevelParser::readGameProperties(XmlNode* game) {
    // A missing or unreadable value (not a plain decimal, or beyond MAX_COORDINATE) counts as 0 unless
    // `unchanged` keeps the current one.
    auto read = [&](const char* attribute, const char* message, float unchanged) {
        const char* text = attributeValue(game, attribute);
        double value = 0.0;
        if (!text || !readDecimal(text, value) || !withinRange(value)) {
            showMessage(message);
            return unchanged;
        }
        return static_cast<float>(value);
    };
    ++_gameElements;
    float x = read("x", "Game: Couldn't read starting position x value", 0.f);
    float y = read("y", "Game: Couldn't read starting position y value", 0.f);
    float rotation = read("startRotation", "Game: Couldn't read starting rotation value", 0.f);
    _levelFinishZoom = read("levelFinishZoom", "Game: Couldn't read level finish zoom.", 0.f);
    float finishX = read("levelFinishX", "Game: Couldn't read level finish position x value", 0.f);
    float finishY = read("levelFinishY", "Game: Couldn't read level finish position y value", 0.f);
    _timeForThreeStars =
        read("timeForThreeStars", "Game: Couldn't read time for three stars value", _timeForThreeStars);
    _timeForTwoStars = read("timeForTwoStars", "Game: Couldn't read time for two stars value", _timeForTwoStars);

    // The finish is made once the file is read, for the last game element (parseXML).
    _finishPosition = engine::Vec2(finishX, finishY);
    _startPosition = engine::Vec2(x, y);
    _startRotation = -rotation;
}

std::vector<std::string_view> LevelParser::getCommandsFromData(std::string_view data) {
    const size_t first = firstLetter(data);
    if (first == std::string_view::npos) return {data};
    std::vector<std::string_view> commands;
    for (size_t begin = first, letter = first, tokens = 0;;) {
        const size_t next = scanCommand(data, letter, tokens);
        commands.push_back(data.substr(begin, next == std::string_view::npos ? next : next - begin));
        if (next == std::string_view::npos) return commands;
        begin = next - 1;
        letter = next;
    }
}

int LevelParser::curveResolution() const {
    return _curveResolution ? *_curveResolution : GameConfiguration::get()->getCurveResolution();
}

bool LevelParser::readPoint(std::string_view token, engine::Vec2& point) const {
    size_t comma = 0;  // a token is a few characters: no call to find it
    while (comma < token.size() && token[comma] != ',') ++comma;
    if (comma == token.size()) {
        showMessage("Path: Couldn't read point \"" + std::string(token) + "\": points are written as x,y");
        return false;
    }
    return acceptPoint(readField(token.substr(0, comma)), readField(token.substr(comma + 1)), token, point);
}

bool LevelParser::acceptPoint(double x, double y, std::string_view token, engine::Vec2& point) const {
    y = _documentHeight - y;
    if (!withinRange(x) || !withinRange(y)) {
        showMessage("Path: Couldn't read point \"" + std::string(token) +
                    "\": coordinates must lie within -1000000 and 1000000");
        return false;
    }
    point = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

bool LevelParser::readNextPoint(const char*& c, const char* end, engine::Vec2& point) const {
    auto blank = [](char b) { return kBlanks[static_cast<unsigned char>(b)]; };
    while (c != end && blank(*c)) ++c;
    const char* const token = c;
    // Nearly always two plain decimals: read in one go. (The first comma is the one after x: x's
    // characters are no commas.)
    double x = 0, y = 0;
    const char* at = c;
    if (readPlainDecimal(at, end, x) && at != end && *at == ',' && readPlainDecimal(++at, end, y) &&
        (at == end || blank(*at))) {
        c = at;
        return acceptPoint(x, y, std::string_view(token, static_cast<size_t>(at - token)), point);
    }
    while (c != end && !blank(*c)) ++c;
    return readPoint(std::string_view(token, static_cast<size_t>(c - token)), point);
}

bool LevelParser::readPlainCommand(std::string_view data, size_t begin, size_t letter,
                                   std::vector<engine::Vec2>& points, engine::Vec2& current, size_t& next) const {
    auto blank = [](char b) { return kBlanks[static_cast<unsigned char>(b)]; };
    const char* c = data.data() + begin;
    const char* const end = data.data() + data.size();
    // The name: the letter alone, so that the character before it is a blank (or the data's start).
    while (blank(*c)) ++c;
    const char* const name = data.data() + letter;
    if (c != name) return false;
    ++c;
    if (c != end && !blank(*c) && !isLetter(*c)) return false;
    const char command = *name;
    if (command != 'M' && command != 'L' && command != 'C') return false;
    // M and L: however many points the rest of the data has, they stay within the limit.
    if (command != 'C' && _pointsRead + points.size() + static_cast<size_t>(end - c + 1) / 2 > MAX_POINTS) return false;
    const int n = command == 'C' ? curveResolution() : 0;
    engine::Vec2 curve[3];
    size_t read = 0;
    while (true) {
        while (c != end && blank(*c)) ++c;
        if (c == end || isLetter(*c)) break;
        // A point token of two plain decimals within range, ending the token: anything else is read again.
        double x = 0, y = 0;
        if (!readPlainDecimal(c, end, x) || c == end || *c != ',' || !readPlainDecimal(++c, end, y) ||
            (c != end && !blank(*c) && !isLetter(*c)))
            return false;
        y = _documentHeight - y;
        if (!withinRange(x) || !withinRange(y)) return false;
        const engine::Vec2 point(static_cast<float>(x), static_cast<float>(y));
        if (command != 'C') {
            points.push_back(point);
            current = point;
            continue;
        }
        curve[read++] = point;
        if (read < 3) continue;
        read = 0;
        if (n <= 0 || _pointsRead + points.size() + static_cast<size_t>(n) > MAX_POINTS) return false;
        appendCurve(points, current, curve[0], curve[1], curve[2], n);
        current = points.back();
    }
    if (read != 0) return false;  // not in groups of three
    next = c == end ? std::string_view::npos : static_cast<size_t>(c - data.data());
    return true;
}

bool LevelParser::getPathFromData(std::string_view data, std::vector<engine::Vec2>& points) const {
    points.clear();
    const size_t first = firstLetter(data);
    if (first == std::string_view::npos) {
        // One command string, whose first token is no command: nothing to read, nothing to tell.
        return true;
    }
    engine::Vec2 current;
    auto tooManyPoints = [&](size_t more) {
        if (_pointsRead + points.size() + more <= MAX_POINTS) return false;
        showMessage("Level: more than " + std::to_string(MAX_POINTS) +
                    " outline points (lines and flattened curves of all paths together), the level is not loaded");
        _overLimit = true;
        return true;
    };
    auto blank = [](char b) { return kBlanks[static_cast<unsigned char>(b)]; };
    for (size_t begin = first, letter = first, tokens = 0;;) {
        // Nearly every command string is read in one go; one that is anything but plain lines or curves
        // of plain decimals (or would need a message) is read again as the tokens it counts, from the
        // same place.
        const size_t mark = points.size();
        const engine::Vec2 marked = current;
        size_t next = 0;
        if (readPlainCommand(data, begin, letter, points, current, next)) {
            if (next == std::string_view::npos) return true;
            begin = next - 1;
            letter = next;
            continue;
        }
        points.resize(mark);
        current = marked;
        next = scanCommand(data, letter, tokens);
        const char* c = data.data() + begin;
        const char* const end = next == std::string_view::npos ? data.data() + data.size() : data.data() + next;
        // The command's name: its first token.
        while (blank(*c)) ++c;
        const char* const name = c;
        while (c != end && !blank(*c)) ++c;
        const size_t nameSize = static_cast<size_t>(c - name);
        const size_t pointTokens = tokens - 1;
        const char command = nameSize == 1 ? *name : '\0';
        if (command == 'M' || command == 'L') {
            if (tooManyPoints(pointTokens)) return false;
            for (size_t i = 0; i < pointTokens; ++i) {
                if (!readNextPoint(c, end, current)) return false;
                points.push_back(current);
            }
        } else if (command == 'C') {
            if (pointTokens % 3 != 0) {
                showMessage(
                    "Path: Couldn't read curve: the points of C come in groups of three (control point, "
                    "control point, end point)");
                return false;
            }
            for (size_t i = 0; i < pointTokens; i += 3) {
                engine::Vec2 p1, p2, p3;
                if (!readNextPoint(c, end, p1) || !readNextPoint(c, end, p2) || !readNextPoint(c, end, p3))
                    return false;
                const int n = curveResolution();
                if (n <= 0) {
                    showMessage("Path: Couldn't flatten curve: CurveResolution must be at least 1, it is " +
                                std::to_string(n));
                    return false;
                }
                if (tooManyPoints(static_cast<size_t>(n))) return false;
                appendCurve(points, current, p1, p2, p3, n);
                current = points.back();
            }
        } else if (command == 'H' || command == 'V' || command == 'Z' || command == 'z') {
            // Accepted; no point. The outline is always closed.
        } else if (*name >= 'a' && *name <= 'z') {
            showMessage("No relative coords supported, change all relative commands to absolute commands!");
        }
        if (next == std::string_view::npos) return true;
        begin = next - 1;
        letter = next;
    }
}

std::vector<engine::Vec2> LevelParser::parseCurve(const engine::Vec2& p0, const engine::Vec2& p1,
                                                  const engine::Vec2& p2, const engine::Vec2& p3, int n) {
    std::vector<engine::Vec2> points;
    appendCurve(points, p0, p1, p2, p3, n);
    return points;
}

void LevelParser::appendCurve(std::vector<engine::Vec2>& points, const engine::Vec2& p0, const engine::Vec2& p1,
                              const engine::Vec2& p2, const engine::Vec2& p3, int n) {
    if (n <= 0) return;
    const double h = 1.0 / n;
    const double third = 1.0 / 3.0;

    struct Axis {
        float f, fd, dd, ddd, fdd, fddd, s;
    };
    auto start = [&](float a0, float a1, float a2, float a3) {
        Axis a{};
        a.f = a0;
        a.fd = static_cast<float>(3.0 * h * static_cast<double>(a1 - a0));
        a.dd = static_cast<float>(3.0 * h * h * (static_cast<double>(a0) - 2.0 * a1 + a2));
        a.ddd = static_cast<float>(3.0 * h * h * h * (3.0 * static_cast<double>(a1 - a2) + a3 - a0));
        a.fdd = a.dd + a.dd;
        a.fddd = a.ddd + a.ddd;
        a.s = static_cast<float>(a.ddd * third);
        return a;
    };
    Axis x = start(p0.x, p1.x, p2.x, p3.x);
    Axis y = start(p0.y, p1.y, p2.y, p3.y);
    // Both axes stepped at once, x and y side by side: the same single-precision sums in the same
    // order as one axis at a time.
    using Pair = float __attribute__((vector_size(8)));
    Pair f = {x.f, y.f}, fd = {x.fd, y.fd}, dd = {x.dd, y.dd}, ddd = {x.ddd, y.ddd};
    Pair fdd = {x.fdd, y.fdd}, fddd = {x.fddd, y.fddd}, s = {x.s, y.s};
    const engine::Vec2 end = p3;  // p3 may lie in `points`
    const size_t first = points.size();
    points.resize(first + static_cast<size_t>(n));
    engine::Vec2* point = points.data() + first;
    for (int i = 0; i < n - 1; ++i) {
        *point++ = engine::Vec2(f[0], f[1]);
        f = f + fd + dd + s;
        fd = fd + fdd + ddd;
        fdd = fdd + fddd;
        dd = dd + ddd;
    }
    *point = end;
}

double LevelParser::readNumber(const char* text) { return strtod_l(text, nullptr, cLocale()); }

bool LevelParser::readDecimal(const char* text, double& value) {
    while (isBlank(*text)) ++text;
    const size_t length = decimalNumberLength(text, false);
    if (length == 0) return false;
    for (const char* rest = text + length; *rest; ++rest) {
        if (!isBlank(*rest)) return false;
    }
    // Up to 15 digits without a plus: read without a copy (the same nearest double).
    const char* c = text;
    if (readPlainDecimal(c, text + length, value) && c == text + length) return true;
    value = strtod_l(std::string(text, length).c_str(), nullptr, cLocale());
    return true;
}

void LevelParser::createObjectFromPath(const std::string& type, std::vector<engine::Vec2> points) {
    if (type != "track" && type != "obstacle") {
        showMessage("Path of type " + type + " doesn't exist.\nExisting types are: track, obstacle");
        return;
    }
    const bool track = type == "track";
    // The clean outline: the one the piece's body was made of, or cleaned here without a piece.
    std::vector<engine::Vec2> clean;
    bool made = false;
    if (_builder) {
        if (track) {
            Track* shape = _builder->createTrack(points, clean);
            if (shape) _tracks.push_back(shape);
            made = shape != nullptr;
        } else {
            Obstacle* shape = _builder->createObstacle(points, clean);
            if (shape) _obstacles.push_back(shape);
            made = shape != nullptr;
        }
    }
    if (!made) {
        bool valid = false;
        clean = cleanOutline(points, valid);
        if (!_builder) made = valid;
    }
    if (!made) {
        showMessage("Path of type " + type + " doesn't make an outline: " + std::to_string(clean.size()) +
                    " points are left after removing those closer than 0.005 to their neighbours, at least 3 "
                    "are needed");
        return;
    }
    (track ? _trackOutlines : _obstacleOutlines).push_back(std::move(points));
    _cleanOutlines[track ? 0 : 1].push_back(std::move(clean));
}

void LevelParser::createObjectFromRect(const std::string& type, const engine::Rect& /*rect*/) {
    showMessage("Rect of type " + type + " doesn't exist.\nExisting types are: currently none");
}
