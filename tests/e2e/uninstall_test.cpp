// Uninstaller = yes: the installed Uninstall.exe removes exactly the package's files, folders and entries from its own folder, and its temporary copy.
#include <string>
#include <vector>

#include "installer_test.h"

namespace {

const std::string kEntry = std::string(kCurrentVersion) + "\\Uninstall\\{E2E-UNINSTALLER-PROBE}";
const std::string kProbeAppPaths = std::string(kAppPaths) + "Probe.exe";
const std::vector<std::string> kPackageFiles = {"Uninstall.exe", "Probe.exe", "data.bin", "Sub\\Data File-1.txt",
                                                "Sub\\Deep\\note.txt"};

bool KeyExists(const std::string& path) {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The temporary copies an uninstaller makes (GetTempFileName's "uni" prefix) in the temporary folder.
std::vector<std::string> TemporaryCopies() {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "uni*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

class Uninstall : public ProbeTest {
protected:
    void TearDown() override {
        installer_.Stop();
        for (const std::string& key : {kEntry, kProbeAppPaths}) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
        ProbeTest::TearDown();
    }

    void InstallInto(const std::string& folder) {
        Start("uninstaller", "/S /D=" + folder);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(installer_.WaitExit(), 0);
        ASSERT_TRUE(KeyExists(kEntry));
    }

    // Runs the folder's uninstaller silently; its exit code. The second phase's work is done
    // once the folder's Uninstall.exe has gone.
    long UninstallFrom(const std::string& folder, const std::string& arguments = "/S") {
        return RunToEnd("\"" + folder + "\\Uninstall.exe\" " + arguments);
    }
};

TEST_F(Uninstall, SilentlyRemovesEveryFileFolderAndEntryOfThePackageAndKeepsTheUsersFile) {
    const struct {
        const char* userFile;  // below the install folder, "" for none
        bool folderStays;
    } cases[] = {{"", false}, {"Sub\\mine.txt", true}};
    for (const auto& c : cases) {
        const std::string target = scratch_ + "\\Uninst Here";
        const std::vector<std::string> copiesBefore = TemporaryCopies();
        InstallInto(target);
        if (c.userFile[0] != 0) {
            HANDLE user = CreateFileA((target + "\\" + c.userFile).c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW, 0, 0);
            ASSERT_NE(user, INVALID_HANDLE_VALUE);
            CloseHandle(user);
        }
        EXPECT_EQ(UninstallFrom(target), 0) << c.userFile;
        EXPECT_TRUE(PollUntil([&] { return !FileExists(target + "\\Uninstall.exe"); })) << "the second phase";
        for (const std::string& file : kPackageFiles) EXPECT_FALSE(FileExists(target + "\\" + file)) << file;
        EXPECT_FALSE(FolderExists(target + "\\Sub\\Deep"));
        EXPECT_EQ(FolderExists(target), c.folderStays) << c.userFile;
        if (c.userFile[0] != 0) EXPECT_TRUE(FileExists(target + "\\" + c.userFile));
        EXPECT_FALSE(KeyExists(kEntry));
        EXPECT_FALSE(KeyExists(kProbeAppPaths));
        // The copy goes when it ends, its last handle closed with it.
        EXPECT_TRUE(PollUntil([&] { return TemporaryCopies() == copiesBefore; })) << "a temporary copy is left";
        if (c.userFile[0] != 0) {
            DeleteFileA((target + "\\" + c.userFile).c_str());
            RemoveDirectoryA((target + "\\Sub").c_str());
            RemoveDirectoryA(target.c_str());
        }
    }
}

TEST_F(Uninstall, AFileInUseStopsItWithItsMessageKeepingTheEntryAndASecondRunCompletes) {
    const std::string target = scratch_ + "\\Uninst Held";
    InstallInto(target);
    HANDLE held = CreateFileA((target + "\\data.bin").c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string log = scratch_ + "\\un.log";
    EXPECT_EQ(UninstallFrom(target, "/S /LOG=\"" + log + "\""), 1);
    CloseHandle(held);
    const std::string text = ReadFileText(log).value_or("");
    EXPECT_NE(text.find(target + "\\data.bin"), std::string::npos) << text;
    EXPECT_TRUE(KeyExists(kEntry));
    // Listed after the one that stopped it: not reached, still there.
    EXPECT_TRUE(FileExists(target + "\\Sub\\Data File-1.txt"));
    EXPECT_TRUE(FileExists(target + "\\Uninstall.exe"));
    EXPECT_EQ(UninstallFrom(target), 0);
    EXPECT_TRUE(PollUntil([&] { return !FolderExists(target); }));
    EXPECT_FALSE(KeyExists(kEntry));
}

TEST_F(Uninstall, RunFromACopiedFolderItRemovesOnlyWhatIsInThatFolder) {
    const std::string target = scratch_ + "\\Uninst Original", copy = scratch_ + "\\Uninst Copy";
    InstallInto(target);
    ASSERT_TRUE(CreateDirectoryA(copy.c_str(), 0));
    for (const std::string& file : {"Uninstall.exe", "Probe.exe", "data.bin"})
        ASSERT_TRUE(CopyFileA((target + "\\" + file).c_str(), (copy + "\\" + file).c_str(), TRUE)) << file;
    EXPECT_EQ(UninstallFrom(copy), 0);
    EXPECT_TRUE(PollUntil([&] { return !FolderExists(copy); }));
    for (const std::string& file : kPackageFiles) EXPECT_TRUE(FileExists(target + "\\" + file)) << file;
    // The entries name the original's folder, not the copy's.
    EXPECT_TRUE(KeyExists(kEntry));
    EXPECT_TRUE(KeyExists(kProbeAppPaths));
}

}  // namespace
