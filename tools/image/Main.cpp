// tessaly-image: packs OS image containers from a manifest and inspects them.
//   pack MANIFEST OUT   build a container, every checksum computed
//   info FILE           one JSON object describing the image
//   verify FILE         silent and 0 when valid; the program's text and 1 when
//                       not; 2 when the file cannot be read
#include "FileBytes.h"
#include "ImageInfo.h"
#include "Manifest.h"
#include "osimage/ImageCheck.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Also the exit status for a manifest that cannot be packed.
constexpr int kInvalid = 1;
// Covers files that cannot be read or written and mistakes on the command line, so scripts can
// tell these from an invalid image.
constexpr int kUnusable = 2;

int Fail(const std::string& message, int code)
{
    std::cerr << "tessaly-image: " << message << '\n';
    return code;
}

// PackManifest reports problems by exception, the file functions by return value; both end in
// Fail, but with different codes.
int Pack(const std::string& manifest, const std::string& out)
{
    std::vector<uint8_t> image;
    try {
        image = ImageTool::PackManifest(manifest);
    } catch (const std::exception& e) {
        return Fail(e.what(), kInvalid);
    }
    std::string error;
    if (!ImageTool::WriteFileBytes(out, image, &error))
        return Fail(error, kUnusable);
    // Checked after writing, and only as a warning: a manifest may describe an invalid image,
    // which is still written and gives status 0.
    const Kappel::ImageCheckResult result = Kappel::CheckOsImage(image.data(), image.size());
    if (!result.IsValid())
        std::cerr << "tessaly-image: warning: " << out << " does not validate: " << Kappel::ImageFaultText(result.fault)
                  << '\n';
    return 0;
}

int Info(const std::string& path)
{
    std::vector<uint8_t> image;
    std::string error;
    if (!ImageTool::ReadFileBytes(path, &image, &error))
        return Fail(error, kUnusable);
    // dump throws on text that is not UTF-8, which is why section names are escaped beforehand. An
    // invalid image still gives status 0 here; the verdict is in the JSON.
    std::cout << ImageTool::DescribeImage(image.data(), image.size()).dump(2) << '\n';
    return 0;
}

int Verify(const std::string& path)
{
    std::vector<uint8_t> image;
    std::string error;
    if (!ImageTool::ReadFileBytes(path, &image, &error))
        return Fail(error, kUnusable);
    const Kappel::ImageCheckResult result = Kappel::CheckOsImage(image.data(), image.size());
    if (result.IsValid())
        return 0;
    // The verdict goes to standard output, while Fail writes to standard error.
    std::cout << Kappel::ImageFaultText(result.fault) << '\n';
    return kInvalid;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app("Packs and inspects Tessaly OS image containers.", "tessaly-image");
    // Exactly one subcommand must be given, which is why info and verify can share the variable
    // file.
    app.require_subcommand(1);

    std::string manifest, out, file;
    CLI::App* pack = app.add_subcommand("pack", "Build a container from a JSON manifest");
    pack->add_option("MANIFEST", manifest, "the manifest")->required();
    pack->add_option("OUT", out, "the container to write")->required();
    CLI::App* info = app.add_subcommand("info", "Print one JSON object describing an image");
    info->add_option("FILE", file, "the image")->required();
    CLI::App* verify = app.add_subcommand("verify", "Exit 0 when an image is valid, else print why and exit 1");
    verify->add_option("FILE", file, "the image")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help or the error and returns 0 for --help. Its other codes are replaced
        // by 2, since 1 would read as an invalid image.
        return app.exit(e) == 0 ? 0 : kUnusable;
    }
    if (pack->parsed())
        return Pack(manifest, out);
    if (info->parsed())
        return Info(file);
    // Only verify is left, as parsing fails without a subcommand.
    return Verify(file);
}
