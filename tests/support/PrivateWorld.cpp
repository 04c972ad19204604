// Linked into every test program: before anything else runs, the process
// gets a home, state, configuration, data, cache, runtime and temporary
// directory of its own, an empty system root (TESSALY_TEST_SYSTEM_ROOT, which
// RunningProgram hands the program as --root), and no system bus. Nothing a
// test runs then reads or writes the machine's own: the user's files, the
// session logs of real updates, a logind that would take real locks. The
// programs a test starts inherit it. Whoever called the tests (sudo, pkexec)
// is forgotten, so that only a test that means it plays such a caller.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class CPrivateWorld {
public:
    CPrivateWorld() : owner(::getpid())
    {
        // A test program that starts itself again (under a preload) keeps its
        // process and its world.
        const char* made = std::getenv(kWorldVariable);
        const char* madeBy = std::getenv(kOwnerVariable);
        if (made != nullptr && madeBy != nullptr && std::to_string(owner) == madeBy) {
            world = made;
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/tessaly-test-world-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("tessaly tests: cannot make a private world");
            std::_Exit(1);
        }
        world = pattern;
        ::setenv(kWorldVariable, world.c_str(), 1);
        ::setenv(kOwnerVariable, std::to_string(owner).c_str(), 1);
        // Others may pass through to the temporary directory, which is
        // shared as /tmp is: a test that takes its rights away (setpriv)
        // still finds the files it made there.
        std::error_code error;
        fs::permissions(world, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, error);
        Set("HOME", "home");
        Set("XDG_CONFIG_HOME", "home/.config");
        Set("XDG_STATE_HOME", "home/.local/state");
        Set("XDG_DATA_HOME", "home/.local/share");
        Set("XDG_CACHE_HOME", "home/.cache");
        Set("XDG_RUNTIME_DIR", "runtime");
        Set("TMPDIR", "tmp", fs::perms::all | fs::perms::sticky_bit);
        Set("TESSALY_TEST_SYSTEM_ROOT", "root");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (world / "no-system-bus").string()).c_str(), 1);
        for (const char* caller : {"PKEXEC_UID", "SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND",
                                   "KORVEL_DRIVER_STORE", "KORVEL_SYSFS_ROOT"})
            ::unsetenv(caller);
    }

    ~CPrivateWorld()
    {
        // A forked child that ends through exit() leaves the world to the
        // process that made it.
        if (::getpid() != owner)
            return;
        std::error_code ignored;
        fs::remove_all(world, ignored);
    }

    CPrivateWorld(const CPrivateWorld&) = delete;
    CPrivateWorld& operator=(const CPrivateWorld&) = delete;

private:
    static constexpr const char* kWorldVariable = "TESSALY_TEST_WORLD";
    static constexpr const char* kOwnerVariable = "TESSALY_TEST_WORLD_OWNER";

    // Private unless told otherwise, as the runtime directory must be.
    void Set(const char* name, const char* relative, fs::perms mode = fs::perms::owner_all)
    {
        const fs::path place = world / relative;
        std::error_code error;
        fs::create_directories(place, error);
        fs::permissions(place, mode, error);
        ::setenv(name, place.c_str(), 1);
    }

    pid_t owner;
    fs::path world;
};

// Made before any other static object of the program, so that none of them
// sees the machine's own places.
CPrivateWorld world __attribute__((init_priority(101)));

}  // namespace
