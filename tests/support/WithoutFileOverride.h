#pragma once

#include <linux/capability.h>

namespace TestSupport {

// Takes the right to ignore file permissions from the calling thread for
// its lifetime, so that a device node without permissions is refused even
// when the tests run as root. Only the thread's effective set changes; the
// right comes back at the end.
class CWithoutFileOverride {
public:
    CWithoutFileOverride();
    ~CWithoutFileOverride();
    CWithoutFileOverride(const CWithoutFileOverride&) = delete;
    CWithoutFileOverride& operator=(const CWithoutFileOverride&) = delete;

private:
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] = {};
    bool changed = false;
};

}  // namespace TestSupport
