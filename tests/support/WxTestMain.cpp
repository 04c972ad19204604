// main() for tests that need the wx event loop: a console application object
// exists for the whole run, with no display needed.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
