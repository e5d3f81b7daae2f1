// DLLs planted beside Setup.exe are never loaded, through a whole install and the folder browser.
#include "installer_test.h"

namespace {

class Hardening : public InstallerTest {};

// DLLs the stub, its imports and the folder browser may load by name. KERNEL32, USER32,
// ADVAPI32 and SHELL32, the static imports, are KnownDLLs on Windows, always taken from the
// system folder before any code of the installer runs, so they are not planted here.
const char* const kPlanted[] = {
    "uxtheme", "comctl32", "shlwapi", "version", "propsys", "dwmapi", "cryptbase", "userenv",
    "setupapi", "apphelp", "oleacc", "clbcatq", "ntmarta", "winmm", "ole32", "oleaut32",
    "shcore", "profapi", "imm32", "msimg32", "rpcrt4", "combase", "shfolder", "wintrust",
    "gdiplus", "msctf", "textinputframework", "coremessaging", "windowscodecs", "iertutil"};

TEST_F(Hardening, DllsPlantedBesideTheInstallerAreNeverLoaded) {
    const std::string downloads = scratch_ + "\\Downloads";
    ASSERT_TRUE(MakeFolders(downloads));
    ASSERT_TRUE(CopyFileA(PackagePath("probe").c_str(), (downloads + "\\Setup.exe").c_str(), FALSE));
    std::string overrides;
    for (const char* name : kPlanted) {
        ASSERT_TRUE(CopyFileA(EnvPath("E2E_PLANTED_DLL").c_str(), (downloads + "\\" + name + ".dll").c_str(),
                              FALSE));
        overrides += std::string(overrides.empty() ? "" : ";") + name + "=n,b";
    }
    ScopedPath log("C:\\e2e\\planted.log");
    DeleteFileA(log.path().c_str());
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ASSERT_TRUE(appPath.Delete());
    {
        // Native first: Wine would take a DLL of that name from the search path before its own.
        ScopedEnvironment native("WINEDLLOVERRIDES", overrides);
        std::string error;
        ASSERT_TRUE(installer_.Start(downloads + "\\Setup.exe", downloads, &error)) << error;
    }

    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    PostCommand(folder, IDC_BROWSE);
    HWND browser = Await(IsFolderBrowser, "folder browser");
    ASSERT_NE(browser, nullptr);
    PostCommand(browser, IDCANCEL);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    SetItemText(folder, IDC_FOLDER_EDIT, scratch_ + "\\Installed");
    PostCommand(folder, IDOK);
    ExpectExit(0);
    ExpectProbeFilesIn(scratch_ + "\\Installed");
    EXPECT_FALSE(FileExists("C:\\e2e\\planted.log")) << ReadFileText(log.path()).value_or("");
}

}  // namespace
