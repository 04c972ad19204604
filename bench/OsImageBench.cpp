#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "osimage/ImageCheck.h"
#include "osimage/SyntheticContent.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// An image of the embedded one's shape: about 1.9 MB, CODE stored compressed.
std::vector<uint8_t> ReferenceShapedImage()
{
    Kappel::BinFileLayout layout;
    layout.version = 108;
    layout.build = 362;
    layout.sections = {
        {"SRAM", 0x80000000, Kappel::SyntheticContent(0xFC80, 1, 1.0), false},
        {"CODE", 0xC0000000, Kappel::SyntheticContent(0x254F40, 2, 0.554), true},
        {"ARM0", 0xFFFF0020, Kappel::SyntheticContent(0x2EC, 3, 1.0), false},
    };
    return Kappel::WriteCabFile({Kappel::WriteBinFile(layout)});
}

// What the program does at start-up with the embedded image.
void BM_CheckOsImage(benchmark::State& state)
{
    const std::vector<uint8_t> image = ReferenceShapedImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kappel::CheckOsImage(image.data(), image.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_CheckOsImage)->Unit(benchmark::kMillisecond);

// The build's packing step, less the file I/O.
void BM_PackReferenceShapedImage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceShapedImage());
}
BENCHMARK(BM_PackReferenceShapedImage)->Unit(benchmark::kMillisecond);

}  // namespace
