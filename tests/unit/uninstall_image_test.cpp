// The kit's uninstaller programs, ANSI and Unicode: PE headers and exactly the system services they import.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "pe_image.h"

namespace {

using namespace support;

struct Uninstaller {
    const char* file;
    const char* suffix;  // of every function that takes text, as the kit's headers choose it
};
const Uninstaller kUninstallers[] = {{"uninstall.exe", "A"}, {"uninstall-unicode.exe", "W"}};

// Exactly these, as for the installer: no runtime, no heap, no unbounded string function, no
// static SHELL32; a function that creates or writes keys or files beyond its copy shows too.
std::map<std::string, std::set<std::string>> Expected(const std::string& t, bool unicode) {
    std::map<std::string, std::set<std::string>> expected = {
        {"KERNEL32.DLL",
         {"GetModuleHandle" + t, "FindResource" + t, "LoadResource", "LockResource", "SizeofResource", "CreateFile" + t,
          "ReadFile", "WriteFile", "CloseHandle", "GetFileAttributes" + t, "DeleteFile" + t, "RemoveDirectory" + t,
          "GetLastError", "Sleep", "ExitProcess", "GetProcAddress", "GetSystemDirectory" + t, "LoadLibrary" + t,
          "GetCommandLine" + t, "CreateMutex" + t, "lstrcmpi" + t,
          // The copy that removes the uninstaller's own file: made, opened to go with its last
          // handle, started with the first phase's process handle, which it waits for.
          "GetModuleFileName" + t, "GetTempPath" + t, "GetTempFileName" + t, "CopyFile" + t, "CreateProcess" + t,
          "GetCurrentProcess", "DuplicateHandle", "WaitForSingleObject"}},
        {"USER32.DLL",
         {"LoadString" + t, "LoadStringW", "DialogBoxParam" + t, "EndDialog", "SetWindowText" + t,
          "SetDlgItemText" + t, "MessageBox" + t}},
        // Keys are read and deleted, never written.
        {"ADVAPI32.DLL", {"RegOpenKeyEx" + t, "RegQueryValueEx" + t, "RegDeleteKey" + t, "RegCloseKey"}},
    };
    // The Unicode kit's log is UTF-8.
    if (unicode) expected["KERNEL32.DLL"].insert("WideCharToMultiByte");
    return expected;
}

TEST(UninstallerImage, IsAPe32GuiProgramImportingExactlyWhatItUses) {
    for (const Uninstaller& u : kUninstallers) {
        PeImage image;
        ASSERT_EQ(image.Load(std::string(KIT_DIR) + "/" + u.file), "") << u.file;
        EXPECT_EQ(image.machine, 0x14C) << u.file;
        EXPECT_EQ(image.subsystem, 2) << u.file;
        EXPECT_TRUE(image.dllCharacteristics & 0x0040) << u.file << ": no ASLR (dynamic base)";
        EXPECT_TRUE(image.dllCharacteristics & 0x0100) << u.file << ": no DEP (NX compatible)";
        EXPECT_EQ(image.dataDirectory[9][1], 0u) << u.file << ": TLS directory present";
        EXPECT_EQ(image.timeDateStamp, 0u) << u.file << ": a link timestamp makes builds differ";
        std::map<std::string, std::set<std::string>> imported;
        for (const auto& [dll, functions] : image.imports) imported[dll].insert(functions.begin(), functions.end());
        EXPECT_EQ(imported, Expected(u.suffix, std::string(u.suffix) == "W")) << u.file;
    }
}

}  // namespace
