#pragma once
// rapidxml recurses once per element nesting level, so deeply nested outside input could exhaust the
// stack. Readers check the nesting before parsing.

#include <string_view>

namespace engine {

// Counts open elements the way the parser sees them: quoted attribute values may hold ">" or "/>", and
// comments, CDATA sections and processing instructions are skipped whole. An unterminated tag passes:
// the parser reports it.
[[nodiscard]] bool xmlNestingWithinLimit(std::string_view text, int maxDepth);

}  // namespace engine
