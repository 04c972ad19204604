// Runs a fuzz entry point without libFuzzer: every file of the seed directory
// given on the command line and every further seed file named after the
// count of mutations (a whole OS image made at build time, say), then a fixed series of random mutations of the
// seeds of up to 4 KiB (bit flips, truncation, inserted and overwritten
// bytes). Deterministic, so a failure repeats; the real exploration is
// scripts/fuzz.sh. An input that crashes is written to smoke-crash-input in
// the working directory, for the fuzz binary or a test to replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::vector<uint8_t>* running = nullptr;

// Only calls that are safe inside a signal handler.
void SaveRunningInput(int signal)
{
    if (running) {
        int file = open("smoke-crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            if (write(file, running->data(), running->size()) < 0) {
            }
            close(file);
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void Run(const std::vector<uint8_t>& input)
{
    running = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    running = nullptr;
}

constexpr int kDefaultMutations = 20000;
// The largest seeds (whole frames, images, updates) run once as they are;
// mutations start from the smaller ones, which keeps a smoke run short.
constexpr size_t kLargestMutatedSeed = 4096;

std::vector<std::vector<uint8_t>> LoadSeeds(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds{{}};
    if (argc < 2)
        return seeds;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (int extra = 3; extra < argc; ++extra)
        paths.emplace_back(argv[extra]);
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read the seed %s\n", path.c_str());
            std::exit(1);
        }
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

// smoke SEED_DIR [MUTATIONS [SEED_FILE...]]
int main(int argc, char** argv)
{
    const int mutations = argc > 2 ? std::atoi(argv[2]) : kDefaultMutations;
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::signal(signal, SaveRunningInput);
    const auto seeds = LoadSeeds(argc, argv);
    for (const auto& seed : seeds)
        Run(seed);
    std::vector<std::vector<uint8_t>> small;
    std::copy_if(seeds.begin(), seeds.end(), std::back_inserter(small),
                 [](const std::vector<uint8_t>& seed) { return seed.size() <= kLargestMutatedSeed; });
    std::mt19937 random(12345);
    for (int i = 0; i < mutations; ++i) {
        std::vector<uint8_t> input = small[random() % small.size()];
        Mutate(input, random);
        Run(input);
    }
    std::printf("%zu seeds, %d mutations: no crash\n", seeds.size(), mutations);
    return 0;
}
