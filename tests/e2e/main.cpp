// The Windows-side test program: checks the run is set up as the tests need (the kit, and the locale Wine really gives), then runs them.
#include <gtest/gtest.h>
#include <windows.h>

#include "driver.h"
#include "kit.h"

namespace {

// What Wine gives a program under each Unix locale of .ci/locales: the ANSI code page and the
// user's UI language. A locale Wine did not take (not generated, or overridden) leaves it on
// another, and every text of the tests would be checked under the wrong one.
const struct {
    const char* locale;
    UINT codePage;
    LANGID uiLanguage;
} kLocales[] = {
    {"ru_RU.UTF-8", 1251, MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)},
    {"en_US.UTF-8", 1252, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
    {"de_DE.UTF-8", 1252, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)},
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (EnvOr("E2E_PACKAGES", "").empty()) {
        fprintf(stderr, "E2E_PACKAGES is not set: run the tests through ctest\n");
        return 2;
    }
    if (!KitIsKnown(KitName())) {
        fprintf(stderr,
                "E2E_KIT is \"%s\", none of ansi, unicode, ansi-lzma, unicode-lzma: run the tests through ctest\n",
                KitName().c_str());
        return 2;
    }
    const std::string locale = EnvOr("E2E_LOCALE", "");
    bool known = false;
    for (const auto& l : kLocales) {
        if (locale != l.locale) continue;
        known = true;
        if (GetACP() != l.codePage || GetUserDefaultUILanguage() != l.uiLanguage) {
            fprintf(stderr,
                    "the group runs under %s, where Wine gives code page %u and UI language %04x, but it gives "
                    "code page %u and UI language %04x: the session's locale was not taken\n",
                    l.locale, l.codePage, unsigned(l.uiLanguage), GetACP(), unsigned(GetUserDefaultUILanguage()));
            return 2;
        }
    }
    if (!known) {
        fprintf(stderr, "E2E_LOCALE is \"%s\", a locale this program knows nothing of\n", locale.c_str());
        return 2;
    }
    CreateDirectoryW(L"C:\\e2e", nullptr);
    return RUN_ALL_TESTS();
}
