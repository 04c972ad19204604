/*
 * Exercises the driver store on a temporary directory: packages are copied in under oemN.inf
 * names, listed, opened, traced back to their original names and removed. The original name lives
 * in a companion file next to each copy, so adding and uninstalling have to handle both. Results
 * are errno values, with 0 for success. Later tests cover file modes, symbolic links and names
 * that would lead out of the store.
 */
#include "platform/setup/DriverStore.h"
#include "platform/setup/WideText.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

using namespace Platform::Setup;
using TestSupport::TempDirectory;
namespace fs = std::filesystem;

namespace {

const std::string kInf = "[Version]\nDriverVer = 04/09/2024,4.4.0.0\n";

// The root comes first because the store's path is built from it. Nothing creates the store
// directory here; the first AddPackage or a test's own Write does.
struct StoreWorld {
    TempDirectory root;
    CDriverStore store{root.Path() / "store"};

    std::vector<std::wstring> List()
    {
        std::vector<std::wstring> names;
        bool opened = false;
        EXPECT_EQ(0, store.ListInfFiles(&names, &opened));
        return names;
    }
};

TEST(DriverStore, AddedPackagesGetTheNextFreeOemNameAndKeepTheirOriginalName)
{
    StoreWorld world;
    EXPECT_TRUE(world.List().empty()) << "a store that does not exist yet is empty";
    const fs::path source = world.root.Write("package/korvelwinusb.inf", kInf);
    // Differs from the first package in name and content, so it cannot be taken for the same one.
    const fs::path other = world.root.Write("package/korvelcd.inf", kInf + "; other\n");

    std::wstring name;
    fs::path path;
    ASSERT_EQ(0, world.store.AddPackage(source, &name, &path));
    EXPECT_EQ(L"oem0.inf", name);
    EXPECT_EQ(world.root.Path() / "store" / "oem0.inf", path);
    EXPECT_EQ(kInf, world.root.Read("store/oem0.inf"));
    ASSERT_EQ(0, world.store.AddPackage(other, &name, &path));
    EXPECT_EQ(L"oem1.inf", name);
    ASSERT_EQ(0, world.store.AddPackage(source, &name, &path));
    EXPECT_EQ(L"oem0.inf", name) << "the same package again is the copy already there";

    std::wstring original;
    // ResolveInfPath turns the bare name into the path inside the store, which the query needs to
    // find the companion file.
    ASSERT_EQ(0, world.store.QueryOriginalFileName(world.store.ResolveInfPath(L"oem1.inf"), &original));
    EXPECT_EQ(L"korvelcd.inf", original);
    ASSERT_EQ(0, world.store.QueryOriginalFileName(source, &original));
    EXPECT_EQ(L"korvelwinusb.inf", original) << "a file the store did not copy keeps its name";

    // The suffix counts in either case, so machine.INF is listed; notes.txt and the .original-name
    // companions are not.
    world.root.Write("store/machine.INF", kInf);
    world.root.Write("store/notes.txt", "");
    EXPECT_EQ((std::vector<std::wstring>{L"machine.INF", L"oem0.inf", L"oem1.inf"}), world.List());

    ASSERT_EQ(0, world.store.UninstallOemInf(L"oem0.inf"));
    EXPECT_FALSE(fs::exists(world.root.Path() / "store" / "oem0.inf"));
    EXPECT_FALSE(fs::exists(world.root.Path() / "store" / "oem0.inf.original-name"));
    EXPECT_EQ(ENOENT, world.store.UninstallOemInf(L"oem0.inf"));
    // oem0.inf is free again, but this package is already stored as oem1.inf, and finding that
    // copy goes before filling the gap.
    ASSERT_EQ(0, world.store.AddPackage(other, &name, &path));
    EXPECT_EQ(L"oem1.inf", name);
}

TEST(DriverStore, UninstallAcceptsOnlyPlainNamesInsideTheStore)
{
    StoreWorld world;
    world.root.Write("victim.inf", kInf);
    world.root.Write("store/oem0.inf", kInf);
    // The last name ends in oem0.inf, which does exist in the store: a path has to be refused, not
    // cut down to its file name.
    for (const wchar_t* name : {L"../victim.inf", L"..", L"", L"/tmp/oem0.inf"})
        EXPECT_EQ(EINVAL, world.store.UninstallOemInf(name)) << Platform::Setup::ToUtf8(name);
    EXPECT_TRUE(fs::exists(world.root.Path() / "victim.inf"));
}

TEST(DriverStore, OpensBareNamesFromTheStoreAndPathsAsGiven)
{
    StoreWorld world;
    world.root.Write("store/oem3.inf", kInf);
    // Shares its file name with the good file in the store but has broken content, so the syntax
    // error below proves that the given path was opened.
    const fs::path elsewhere = world.root.Write("elsewhere/oem3.inf", "[Broken\n");
    COpenedInf inf;
    ASSERT_EQ(0, world.store.OpenInf(L"oem3.inf", &inf));
    EXPECT_EQ(1u, inf.file.SectionCount());
    EXPECT_EQ(EINVAL, world.store.OpenInf(ToWide(elsewhere.string()), &inf));
    EXPECT_EQ("line 1: section name without ']'", inf.syntaxError);
    EXPECT_EQ(ENOENT, world.store.OpenInf(L"oem4.inf", &inf));
    // An empty name counts as not found here, whereas UninstallOemInf rejects it with EINVAL.
    EXPECT_EQ(ENOENT, world.store.OpenInf(L"", &inf));
}

TEST(DriverStore, AStoreThatIsNotADirectoryFailsToList)
{
    TempDirectory root;
    root.Write("file", "");
    CDriverStore store(root.Path() / "file");
    std::vector<std::wstring> names;
    // Starts as true so that the check below shows the failing call cleared it.
    bool opened = true;
    EXPECT_EQ(ENOTDIR, store.ListInfFiles(&names, &opened));
    EXPECT_FALSE(opened);
}

}  // namespace

namespace {

mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

// Sets the process's umask for as long as it lives.
class ScopedUmask {
public:
    // umask returns the mask it replaces, which is how the old one is saved for the destructor.
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }

private:
    mode_t previous;
};

TEST(DriverStore, EveryoneMayReadWhatItAddsWhateverTheUmask)
{
    // 0077 would strip all rights of group and others from new files, and 0 would strip nothing;
    // the resulting modes must be the same for both.
    for (const mode_t mask : {mode_t{0077}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        TempDirectory root;
        CDriverStore store(root.Path() / "var/lib/korvel/driver-store");
        const fs::path source = root.Write("package/korvelwinusb.inf", kInf);
        std::wstring name;
        fs::path path;
        {
            // Only AddPackage runs under the mask; the package file was written before it. The
            // mask is process-wide, so the scope ends before the checks.
            const ScopedUmask umask(mask);
            ASSERT_EQ(0, store.AddPackage(source, &name, &path));
        }
        // None of these directories existed before, so the parents made on the way must be open to
        // readers too, or the store could not be reached.
        for (const char* directory : {"var", "var/lib", "var/lib/korvel", "var/lib/korvel/driver-store"})
            EXPECT_EQ(0755u, ModeOf(root.Path() / directory)) << directory;
        EXPECT_EQ(0644u, ModeOf(path));
        EXPECT_EQ(0644u, ModeOf(path.string() + ".original-name"));
    }
}

TEST(DriverStore, ALinkInTheStoreIsNeitherListedNorRead)
{
    StoreWorld world;
    const fs::path secret = world.root.Write("secret.inf", kInf);
    world.root.Write("store/oem0.inf", kInf);
    fs::create_symlink(secret, world.root.Path() / "store/oem1.inf");
    // Here the .inf is a real file and only its companion is a link: it is still listed, but
    // asking for its original name fails.
    fs::create_symlink(secret, world.root.Path() / "store/oem0.inf.original-name");
    EXPECT_EQ(std::vector<std::wstring>{L"oem0.inf"}, world.List());
    COpenedInf inf;
    // The link's target is a valid file, so ELOOP comes from its being a link and not from its
    // content.
    EXPECT_EQ(ELOOP, world.store.OpenInf(L"oem1.inf", &inf));
    std::wstring original;
    EXPECT_EQ(ELOOP, world.store.QueryOriginalFileName(world.root.Path() / "store/oem0.inf", &original));
    EXPECT_EQ(0, world.store.OpenInf(secret.wstring(), &inf)) << "a path given as such is the caller's own";
}

}  // namespace
