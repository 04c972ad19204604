// tessaly-frames: decodes frames of the instrument's USB protocol for people
// who debug it. One frame per input line as hex; one JSON object per frame on
// standard output. Malformed lines are reported on standard error and make
// the exit status 1; the other lines are still decoded.
#include "HexLine.h"
#include "protocol/decode/FrameDecoder.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

int DecodeLines(std::istream& input, Kappel::Decode::CFrameDecoder& decoder)
{
    int status = 0;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        const FrameTool::CHexLine hex = FrameTool::ParseHexLine(line);
        if (!hex.error.empty()) {
            std::cerr << "line " << number << ": " << hex.error << '\n';
            status = 1;
            continue;
        }
        if (hex.IsFrame())
            std::cout << Kappel::Decode::ToLine(decoder.Decode(hex.bytes.data(), hex.bytes.size())) << '\n';
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Decodes frames of the Tessaly USB protocol, one hex frame per line, into JSON lines."};
    std::string path;
    app.add_option("file", path, "File of hex frames (default: standard input)")->check(CLI::ExistingFile);
    uint32_t itVersion = 0;
    CLI::Option* itVersionOption =
        app.add_option("--it-version", itVersion,
                       "Decode image-transfer frames in this protocol version instead of the one in each frame")
            ->check(CLI::Range(0u, Kappel::Protocol::IT::CITBase::kMaxVersion));
    CLI11_PARSE(app, argc, argv);

    Kappel::Decode::CFrameDecoder decoder(itVersionOption->count() ? std::optional<uint32_t>(itVersion) : std::nullopt);
    if (path.empty())
        return DecodeLines(std::cin, decoder);
    std::ifstream file(path);
    if (!file) {
        std::cerr << "cannot read " << path << '\n';
        return 1;
    }
    return DecodeLines(file, decoder);
}
