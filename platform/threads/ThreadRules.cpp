/*
 * Ends the process with abort after naming the offending function on standard error.
 */
#include "ThreadRules.h"

#include <cstdio>
#include <cstdlib>

namespace Platform {

void StopOnForeignThread(const char* function)
{
    std::fprintf(stderr, "thread rule broken: %s entered from a thread other than the one that created its object\n",
                 function);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace Platform
