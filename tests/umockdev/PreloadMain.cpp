#include "UmockdevPreload.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    UmockdevTest::EnsureUmockdevPreload(argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
