#!/usr/bin/env bash
# Formats every C++ file of the repository with .clang-format, in place.
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -- '*.cpp' '*.h' '*.hpp' | xargs -r clang-format -i
