#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

// umockdev's emulation lives in a preloaded library; a test binary started
// without it starts itself again with it. (umockdev_in_mock_environment()
// cannot tell: it answers false even under the preload.)
void EnsurePreloaded(char** argv)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload"))
        return;
    std::string value = kPreload;
    if (preload && *preload)
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    // AddressSanitizer wants to come first; the preload comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("re-running under the umockdev preload");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    EnsurePreloaded(argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
