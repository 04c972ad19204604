/*
 * Re-executes the test program with umockdev's library in LD_PRELOAD; the second run finds the
 * library named there and returns at once, which ends the loop.
 */
#include "UmockdevPreload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace UmockdevTest {

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

// Puts the value in front of the old one: "b" becomes "new:b", while an unset or empty variable
// gets the value without a separator.
void Append(const char* variable, const std::string& value, const char* separator)
{
    const char* old = std::getenv(variable);
    std::string combined = old && *old ? value + separator + old : value;
    setenv(variable, combined.c_str(), 1);
}

}  // namespace

// umockdev_in_mock_environment() cannot tell: it answers false even under
// the preload, so the variable decides.
void EnsureUmockdevPreload(char** argv)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload"))
        return;
    Append("LD_PRELOAD", kPreload, ":");
    Append("ASAN_OPTIONS", "verify_asan_link_order=0", ":");
    execv("/proc/self/exe", argv);
    std::perror("re-running under the umockdev preload");
    std::exit(1);
}

}  // namespace UmockdevTest
