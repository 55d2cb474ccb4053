#pragma once
// Reads a level file, a small subset of SVG drawn in a vector editor, into the level's pieces: the
// track outlines, the obstacle outlines, the finish, and the numbers of the game element (start,
// finish zoom, star times). Built on the stack when a level run is set up and dropped after it.
//
// The reading needs no GL and no physics (this file and LevelParser.cpp): a program that only wants
// the outlines, the start, the finish and the star times uses readOnly(). A level run constructs the
// parser with its physics world (LevelPieces.cpp), and then every track and obstacle is also built as
// it is read, and the finish of the last game element once the whole file is read.
//
// The file's units are world units. Paths and rectangles are flipped to y up (y' = document height - y);
// the game element's numbers are taken as they stand. Problems are shown to the level author in a
// message box (title: the file path + " couldn't be loaded") and reading goes on; a shape with a
// problem is skipped. A file beyond one of the limits below is refused as a whole (isRefused()), both
// ways of reading alike.
//
// The tracks, obstacles and finish are autoreleased engine nodes with their bodies already in the
// world; the level node adopts them before the frame ends. The parser does not own them.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "level/LevelBuildProgress.h"

class b2World;
class Finish;
class Obstacle;
class Track;
namespace rapidxml {
template <class Ch>
class xml_node;
}

// Builds the nodes of a level run from what the parser reads, in document order (LevelPieces.cpp).
class LevelPieceBuilder {
public:
    virtual ~LevelPieceBuilder() = default;
    // Null when the outline makes no chain loop (see Obstacle::create); otherwise `clean` is the clean
    // outline its body was made of (cleanOutline), so that the parser need not clean it again.
    virtual Track* createTrack(const std::vector<engine::Vec2>& outline, std::vector<engine::Vec2>& clean) = 0;
    virtual Obstacle* createObstacle(const std::vector<engine::Vec2>& outline, std::vector<engine::Vec2>& clean) = 0;
    virtual Finish* createFinish(const engine::Vec2& position) = 0;
};

class LevelParser {
public:
    // Larger coordinates (world units) are refused: far beyond any level, and kept well inside what
    // the physics engine and the clipping grid handle.
    static constexpr double MAX_COORDINATE = 1.0e6;
    // Elements nested deeper than this are refused before the XML reader sees them (it recurses).
    static constexpr int MAX_NESTING = 256;

    // What a level may hold. Beyond any of these the whole level is refused with a message (nothing of
    // it is built), so that every accepted level builds in about a second or two: the shipped levels
    // stay below a tenth of each (22 KB, 8.4k points, 43 paths). bench/level_build.cpp measures builds
    // at the limits.
    static constexpr size_t MAX_FILE_BYTES = 8u << 20;  // bytes of the file
    // Outline points of all paths together, lines and flattened curves.
    static constexpr size_t MAX_POINTS = 200000;
    // Tracks and obstacles together: each is a physics body and a node. With the finish, the bodies of
    // a level are at most MAX_SHAPES + 1.
    static constexpr size_t MAX_SHAPES = 10000;
    // Crossings of the outlines with themselves and one another (counted, or estimated where many edges
    // crowd one place; see estimateCrossings).
    static constexpr double MAX_CROSSINGS = 250000;
    // Messages shown for one file; the rest are counted in one last message.
    static constexpr size_t MAX_MESSAGES = 50;

    // A level file held in memory (the checker, tests); `filePath` names it in the message titles.
    struct Text {
        std::string filePath;
        std::string_view svg;
    };

    // Reads "Levels/" + levelName + ".svg" from the assets. Curves are flattened into
    // `curveResolution` points each, or the configuration's CurveResolution when not given. `observer`,
    // when given, is told how far the reading has come and may stop it.
    // The tracks and obstacles are built in `world` as they are read, the finish at the end
    // (LevelPieces.cpp).
    LevelParser(b2World* world, const std::string& levelName, std::optional<int> curveResolution = std::nullopt,
                LevelBuildObserver observer = nullptr);
    LevelParser(b2World* world, const Text& text, std::optional<int> curveResolution = std::nullopt,
                LevelBuildObserver observer = nullptr);
    // Reading only: outlines, finish position, numbers and messages; no node and no body is made, so
    // getTracks(), getObstacles() and getFinish() stay empty.
    static LevelParser readOnly(const std::string& levelName, std::optional<int> curveResolution = std::nullopt);
    static LevelParser readOnly(const Text& text, std::optional<int> curveResolution = std::nullopt);
    LevelParser(LevelParser&&) noexcept;
    LevelParser& operator=(LevelParser&&) noexcept;
    ~LevelParser();

    // Reads a level file anywhere (tools, tests): only a regular file of at most MAX_FILE_BYTES. False,
    // with `problem`, otherwise.
    [[nodiscard]] static bool readLevelFile(const std::string& path, std::string& text, std::string& problem);

    std::vector<Track*> getTracks() const { return _tracks; }
    std::vector<Obstacle*> getObstacles() const { return _obstacles; }
    // Null when the file has no game element.
    Finish* getFinish() const { return _finish; }
    // Where the finish's centre is; empty when the file has no game element.
    std::optional<engine::Vec2> getFinishPosition() const { return _finishPosition; }
    engine::Vec2 getStartPosition() const { return _startPosition; }
    // Degrees, counter-clockwise: the file's startRotation negated.
    float getStartRotation() const { return _startRotation; }
    float getLevelFinishZoom() const { return _levelFinishZoom; }
    float getTimeForThreeStars() const { return _timeForThreeStars; }
    float getTimeForTwoStars() const { return _timeForTwoStars; }
    double getDocumentHeight() const { return _documentHeight; }
    // The full path of the file read; "" when it does not exist.
    const std::string& getFilePath() const { return _filePath; }

    // The outlines as read (before cleaning), parallel to getTracks() and getObstacles().
    const std::vector<std::vector<engine::Vec2>>& getTrackOutlines() const { return _trackOutlines; }
    const std::vector<std::vector<engine::Vec2>>& getObstacleOutlines() const { return _obstacleOutlines; }
    // Every message shown so far, in order.
    const std::vector<std::string>& getMessages() const { return _messages; }
    // The number of game elements read; only the last one counts.
    size_t getGameElementCount() const { return _gameElements; }
    // The file was refused as a whole (unreadable, over a limit, or the build was stopped): the parser
    // holds no piece, and the level must not be played. Bodies made before the refusal stay in the
    // world; its owner drops it with the level.
    bool isRefused() const { return _refused; }
    // The file could be read as a level document: an svg root with a height.
    bool isDocumentRead() const { return _documentRead; }

    // Tells the build's observer where the build stands; false, and the build counts as stopped, when
    // the observer asks to stop (then and ever after). True without an observer.
    bool reportProgress(LevelBuildProgress::Phase phase, float fraction) const;
    bool wasStopped() const { return _stopped; }

    // Shows `text` in a message box titled with the file path; reading goes on.
    void showMessage(const std::string& text) const;

    // --- the path grammar, open for tests ------------------------------------------------------
    // Splits path data into command strings: every letter starts one; each command string but the
    // first starts one character before its letter. Data without a letter is one command string. The
    // strings are views into `data`.
    [[nodiscard]] static std::vector<std::string_view> getCommandsFromData(std::string_view data);
    // The cubic Bezier p0..p3 as exactly n points by forward differencing (double coefficients,
    // single-precision sums): B(0), B(1/n), ..., B((n-2)/n), then p3 exactly. Empty for n <= 0.
    [[nodiscard]] static std::vector<engine::Vec2> parseCurve(const engine::Vec2& p0, const engine::Vec2& p1,
                                                              const engine::Vec2& p2, const engine::Vec2& p3, int n);
    // parseCurve's points appended to `points`.
    static void appendCurve(std::vector<engine::Vec2>& points, const engine::Vec2& p0, const engine::Vec2& p1,
                            const engine::Vec2& p2, const engine::Vec2& p3, int n);
    // The decimal number at the start of `text` (after blanks), read as strtod reads it in the "C"
    // locale; 0 when there is none.
    [[nodiscard]] static double readNumber(const char* text);
    // A plain decimal (blanks around it, optional sign, digits with an optional fraction, nothing else:
    // no exponent, hexadecimal, "inf" or unit); false when `text` is anything else.
    [[nodiscard]] static bool readDecimal(const char* text, double& value);
    // The points of path data (flipped with this parser's document height), read command string by
    // command string (getCommandsFromData) in one pass. False, after a message, when the path is
    // malformed and must be skipped.
    [[nodiscard]] bool getPathFromData(std::string_view data, std::vector<engine::Vec2>& points) const;

private:
    LevelParser(std::unique_ptr<LevelPieceBuilder> builder, std::optional<int> curveResolution,
                LevelBuildObserver observer);
    // The constructors' work: the asset "Levels/" + levelName + ".svg", or a file held in memory.
    void readLevel(const std::string& levelName);
    void readText(const Text& text);
    void generateFilePath(const std::string& levelName);
    void parseXML(std::string_view svg);
    void readGroup(rapidxml::xml_node<char>* group);
    void readGameProperties(rapidxml::xml_node<char>* game);
    // A point token that is not two plain decimals: each field read as strtod reads it.
    bool readPoint(std::string_view token, engine::Vec2& point) const;
    // `x` and `y` as read from `token`, flipped, into `point`; false, after a message, beyond the range.
    bool acceptPoint(double x, double y, std::string_view token, engine::Vec2& point) const;
    // The command string that begins at `begin` with its letter at `letter` (getCommandsFromData), read
    // in one pass when it is M, L or C with points of two plain decimals within range and nothing calls
    // for a message: its points appended, `current` its last, `next` the next command's letter (npos at
    // the end). False otherwise, `points` and `current` partly written.
    bool readPlainCommand(std::string_view data, size_t begin, size_t letter, std::vector<engine::Vec2>& points,
                          engine::Vec2& current, size_t& next) const;
    // The point token at `c` (after blanks) up to `end`, `c` moved past it.
    bool readNextPoint(const char*& c, const char* end, engine::Vec2& point) const;
    int curveResolution() const;
    void createObjectFromPath(const std::string& type, std::vector<engine::Vec2> points);
    void createObjectFromRect(const std::string& type, const engine::Rect& rect);
    // Drops every piece read so far after `reason` is shown (their bodies stay in the world, see
    // isRefused()).
    void refuse(const std::string& reason);
    void checkCrossings();
    // The last message of a file with more than MAX_MESSAGES: how many were left out.
    void countMessagesNotShown();

    std::unique_ptr<LevelPieceBuilder> _builder;  // null: reading only
    std::optional<int> _curveResolution;
    LevelBuildObserver _observer;

    std::vector<Track*> _tracks;
    std::vector<Obstacle*> _obstacles;
    Finish* _finish = nullptr;
    std::optional<engine::Vec2> _finishPosition;
    double _documentHeight = 0.0;
    float _startRotation = 0.f;
    engine::Vec2 _startPosition;
    float _levelFinishZoom = 0.f;
    float _timeForThreeStars = 0.f;
    float _timeForTwoStars = 0.f;
    std::string _filePath;

    std::vector<std::vector<engine::Vec2>> _trackOutlines;
    std::vector<std::vector<engine::Vec2>> _obstacleOutlines;
    // The clean outlines of the tracks [0] and of the obstacles [1] (cleanOutline), for the crossing check.
    std::array<std::vector<std::vector<engine::Vec2>>, 2> _cleanOutlines;
    mutable std::vector<std::string> _messages;
    mutable size_t _messagesNotShown = 0;

    size_t _pointsRead = 0;  // outline points of the paths read so far
    mutable bool _overLimit = false;
    bool _refused = false;
    bool _documentRead = false;
    mutable bool _stopped = false;
    size_t _gameElements = 0;
    // Where the walk stands in the file, for progress: the file's first byte and its size.
    const char* _text = nullptr;
    size_t _textSize = 0;
};
