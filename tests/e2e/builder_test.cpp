// Installers made by mkinstaller: Cyrillic names and derived subfolders, signed and unsigned.
#include "installer_test.h"

namespace {

class Builder : public InstallerTest {};

TEST_F(Builder, ACyrillicPackageInstallsByteForByteSignedOrNot) {
    const std::string built = EnvPath("E2E_BUILT_PACKAGES");
    const std::string source = EnvPath("E2E_SOURCE") + "\\tests\\packages\\cyrillic\\files";
    ScopedMachineValue appPath(std::string(kAppPaths) + "Проба.exe", "");
    ASSERT_TRUE(appPath.Delete());
    for (const char* variant : {"cyrillic", "signed"}) {
        SCOPED_TRACE(variant);
        const std::string target = scratch_ + "\\" + variant + "\\Проба";
        ASSERT_TRUE(MakeFolders(scratch_ + "\\" + variant));
        Start(built + "\\" + variant + "\\Setup.exe");
        HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(WindowText(welcome), "Установка - Проба");
        PostCommand(welcome, IDOK);
        ChooseFolder(target);
        ExpectExit(0);
        ASSERT_NO_FATAL_FAILURE(ExpectFilesIn(
            target, {
                        {"Проба.exe", BuiltProbePath()},
                        {"Данные\\Отчёт за 2026 год.txt", source + "\\Данные\\Отчёт за 2026 год.txt"},
                        {"Данные\\Вложенная папка\\Лист 1.txt",
                         source + "\\Данные\\Вложенная папка\\Лист 1.txt"},
                    }));
    }
}

}  // namespace
