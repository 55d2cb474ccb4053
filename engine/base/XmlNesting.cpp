/*
 * Scans the text once without building a tree, raising a depth counter at each opening tag and
 * lowering it at each closing tag, and stops as soon as the limit is passed.
 */
#include "engine/base/XmlNesting.h"

namespace engine {

bool xmlNestingWithinLimit(std::string_view text, int maxDepth) {
    int depth = 0;
    const size_t size = text.size();
    for (size_t i = 0; i + 1 < size; ++i) {
        if (text[i] != '<') continue;
        char next = text[i + 1];
        if (next == '/') {
            --depth;
            continue;
        }
        // Comments, CDATA and processing instructions may hold anything, closing tags included: skip them.
        auto skipTo = [&](std::string_view end) {
            size_t at = text.find(end, i + 2);
            // Lands on the last character of the end mark, so the loop's ++i steps past it.
            // Without an end mark, i becomes size and the scan ends.
            i = at == std::string_view::npos ? size : at + end.size() - 1;
        };
        if (text.substr(i, 4) == "<!--") {
            skipTo("-->");
            continue;
        }
        if (text.substr(i, 9) == "<![CDATA[") {
            skipTo("]]>");
            continue;
        }
        if (next == '?') {
            skipTo("?>");
            continue;
        }
        if (next == '!') continue;
        size_t close = i + 1;
        char quote = 0;
        for (; close < size; ++close) {
            char c = text[close];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (close == size) return true;
        // Self-closing elements do not count: with maxDepth 2, <a><b><c/> passes and <a><b><c>
        // fails.
        if (text[close - 1] != '/') ++depth;
        if (depth > maxDepth) return false;
        i = close;
    }
    return true;
}

}  // namespace engine
