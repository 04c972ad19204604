#pragma once

#include "TempDirectory.h"

#include "platform/setup/DriverStore.h"
#include "platform/setup/SystemPlaces.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace TestSupport {

// What the driver store holds when the program checks its driver.
enum class InstalledDriver {
    None,     // an empty store: the check says older (1)
    Current,  // the package the program carries: the check says current (2)
    Older,    // the same package dated a year earlier: older (1)
    Broken,   // the store cannot be read: the check fails (6)
};

// A system root in a temporary directory with a driver store in its place
// (Root() is what the programs' --root option takes). packagedInf is the INF
// the build fills in (drivers/package/korvelwinusb.inf).
class DriverStoreFixture {
public:
    DriverStoreFixture(InstalledDriver installed, const std::string& packagedInf)
        : store(Platform::Setup::CSystemPlaces::UnderRoot(root.Path()).driverStore)
    {
        if (installed == InstalledDriver::Broken) {
            root.Write(std::filesystem::relative(store, root.Path()), "a file where the store's directory belongs");
            return;
        }
        if (installed == InstalledDriver::None)
            return;
        std::ifstream file(packagedInf, std::ios::binary);
        std::string inf{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (inf.empty())
            throw std::runtime_error("cannot read " + packagedInf);
        if (installed == InstalledDriver::Older)
            ReplaceDate(inf, "04/09/2024", "04/09/2023");
        const std::filesystem::path package = root.Write("package/korvelwinusb.inf", inf);
        Platform::Setup::CDriverStore driverStore(store);
        std::wstring name;
        std::filesystem::path path;
        if (driverStore.AddPackage(package, &name, &path) != 0)
            throw std::runtime_error("cannot add the package to the test store");
    }

    const std::filesystem::path& Store() const { return store; }
    const TempDirectory& Root() const { return root; }
    const std::filesystem::path& RootPath() const { return root.Path(); }

private:
    static void ReplaceDate(std::string& inf, const std::string& from, const std::string& to)
    {
        const size_t at = inf.find(from);
        if (at == std::string::npos)
            throw std::runtime_error("the packaged INF has no date " + from);
        inf.replace(at, from.size(), to);
    }

    TempDirectory root;
    std::filesystem::path store;
};

}  // namespace TestSupport
