// Runs a fuzz entry point without libFuzzer: every file of the seed directory
// given on the command line, then a fixed series of random mutations of them
// (bit flips, truncation, inserted and overwritten bytes). Deterministic, so a
// failure repeats; the real exploration is scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kMutations = 20000;

std::vector<std::vector<uint8_t>> LoadSeeds(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds{{}};
    if (argc < 2)
        return seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return seeds;
}

void Mutate(std::vector<uint8_t>& data, std::mt19937& random)
{
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t size = data.size();
        switch (random() % 4) {
        case 0:
            if (size)
                data[random() % size] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            if (size)
                data.resize(random() % size);
            break;
        case 2:
            data.insert(data.begin() + static_cast<long>(size ? random() % (size + 1) : 0),
                        static_cast<uint8_t>(random()));
            break;
        default:
            if (size)
                data[random() % size] = static_cast<uint8_t>(random());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto seeds = LoadSeeds(argc, argv);
    for (const auto& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    std::mt19937 random(12345);
    for (int i = 0; i < kMutations; ++i) {
        std::vector<uint8_t> input = seeds[random() % seeds.size()];
        Mutate(input, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds, %d mutations: no crash\n", seeds.size(), kMutations);
    return 0;
}
