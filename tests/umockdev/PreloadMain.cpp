#include "UmockdevPreload.h"

#include <gmock/gmock.h>

// umockdev (and GDBus, for logind) hand their objects between our threads
// and their GLib worker threads through GLib, whose atomics ThreadSanitizer
// cannot see (the libraries are not instrumented): it then reports the
// libraries' own string copies, mutex teardown and frees as races. Only calls
// made from inside these libraries are ignored; our code, the ioctl handler
// included, is checked. libudev seeds its random numbers lazily in statics
// of its own: when a case runs in a process of its own, libusb's hotplug
// monitor and umockdev's new device make that first call on two threads at
// once.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libumockdev.so.0\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libudev.so.1\n";
}

int main(int argc, char** argv)
{
    UmockdevTest::EnsureUmockdevPreload(argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
