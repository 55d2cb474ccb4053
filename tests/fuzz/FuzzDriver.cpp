// Runs a fuzz target without libFuzzer: every corpus file, then a fixed number of deterministic
// mutations of them (bit flips, truncations, duplicated and inserted bytes). Used in the normal test
// build; a clang build with -DINKSTRIDE_FUZZ=ON links the real libFuzzer instead.
//   <target> [--mutations N] CORPUS_DIR_OR_FILE...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> readAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void run(const std::vector<uint8_t>& input) {
    // A copy of exactly the input's size, so reads past the end are caught by the address sanitizer.
    std::vector<uint8_t> exact(input);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

}  // namespace

int main(int argc, char** argv) {
    long mutations = 2000;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = std::atol(argv[++i]);
            continue;
        }
        std::filesystem::path p(arg);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::directory_iterator(p)) {
                if (entry.is_regular_file()) corpus.push_back(readAll(entry.path()));
            }
        } else if (std::filesystem::is_regular_file(p)) {
            corpus.push_back(readAll(p));
        }
    }
    corpus.push_back({});
    for (const auto& input : corpus) run(input);
    std::mt19937 rng(12345);
    for (long m = 0; m < mutations; ++m) {
        std::vector<uint8_t> input = corpus[rng() % corpus.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
                case 0:
                    if (!input.empty()) input[rng() % input.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    if (!input.empty()) input.resize(rng() % input.size());
                    break;
                case 2:
                    input.insert(input.begin() + static_cast<long>(input.empty() ? 0 : rng() % input.size()),
                                 static_cast<uint8_t>(rng()));
                    break;
                case 3:
                    if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng());
                    break;
                case 4:
                    if (input.size() > 2) {
                        size_t from = rng() % input.size(), len = rng() % (input.size() - from);
                        std::vector<uint8_t> piece(input.begin() + static_cast<long>(from),
                                                   input.begin() + static_cast<long>(from + len));
                        input.insert(input.begin() + static_cast<long>(rng() % input.size()), piece.begin(),
                                     piece.end());
                    }
                    break;
            }
        }
        run(input);
    }
    std::printf("fuzz driver: %zu corpus inputs, %ld mutations, no crash\n", corpus.size(), mutations);
    return 0;
}
