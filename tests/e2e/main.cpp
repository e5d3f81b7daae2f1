// The Windows-side test program: checks the run is set up as the tests need, then runs them.
#include <gtest/gtest.h>
#include <windows.h>

#include "driver.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The installer's texts reach the screen through the ANSI code page: only a Russian
    // locale (1251) shows them as they are meant.
    if (GetACP() != 1251) {
        fprintf(stderr, "code page is %u, not 1251: run Wine with LANG=ru_RU.UTF-8\n", GetACP());
        return 2;
    }
    if (EnvOr("E2E_PACKAGES", "").empty()) {
        fprintf(stderr, "E2E_PACKAGES is not set: run the tests through ctest\n");
        return 2;
    }
    CreateDirectoryW(L"C:\\e2e", nullptr);
    return RUN_ALL_TESTS();
}
