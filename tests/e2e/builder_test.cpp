// Installers made by mkinstaller: Cyrillic names and derived subfolders, signed and unsigned, and what their manifest selects.
#include "installer_test.h"

namespace {

class Builder : public InstallerTest {};

// The common controls loaded in the installer's process, as lower-cased full paths.
std::vector<std::string> CommonControlsOf(const Installer& installer) {
    std::vector<std::string> found;
    for (std::string path : ModulePaths(installer)) {
        for (char& c : path) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::string name = "\\comctl32.dll";
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
            found.push_back(path);
    }
    return found;
}

// Wine binds the application manifest's dependency on the common controls 6: the dialogs
// load them from the side-by-side store. A manifest Wine cannot read still starts there,
// without them (Windows would not start it at all), so this catches it. A package that turns
// visual styles off gets none of them, and still installs, asking for no elevation.
TEST_F(Builder, TheApplicationManifestDecidesWhichCommonControlsTheDialogsUse) {
    const std::string kVersion6 = "\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.";
    Start(SampleSetupPath());
    ASSERT_NE(Await(IsWelcomeDialog, "welcome dialog"), nullptr);
    const std::vector<std::string> styled = CommonControlsOf(installer_);
    ASSERT_EQ(styled.size(), 1u) << (styled.empty() ? "none loaded" : styled[0] + ", " + styled[1]);
    EXPECT_NE(styled[0].find(kVersion6), std::string::npos) << styled[0];
    installer_.Stop();

    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ASSERT_TRUE(appPath.Delete());
    Start("classic");
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    for (const std::string& path : CommonControlsOf(installer_))
        EXPECT_EQ(path.find("common-controls"), std::string::npos) << path;
    PostCommand(welcome, IDOK);
    ChooseFolder(scratch_ + "\\Classic");
    ExpectExit(0);
    ExpectFilesIn(scratch_ + "\\Classic",
                  {{"Probe.exe", BuiltProbePath()}, {"data.bin", PackageSourcePath("data.bin")}});
}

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
        EXPECT_EQ(WindowText(welcome), Caption("Проба"));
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
