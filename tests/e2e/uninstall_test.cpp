// Uninstaller = yes: the installed Uninstall.exe asks once, removes exactly the package's files, folders and entries from its own folder, and its temporary copy.
#include <string>
#include <vector>

#include "installer_test.h"
#include "kit.h"
#include "registry.h"

namespace {

using namespace uninstaller;

const std::string kUninstallKey = std::string(kCurrentVersion) + "\\Uninstall\\";
const std::string kEntry = kUninstallKey + "{E2E-UNINSTALLER-PROBE}";
const std::string kProbeAppPaths = std::string(kAppPaths) + "Probe.exe";
const std::vector<std::string> kPackageFiles = {"Uninstall.exe", "Probe.exe", "data.bin", "Sub\\Data File-1.txt",
                                                "Sub\\Deep\\note.txt"};

// The two packages that carry the uninstaller: with the kit's exit codes and with those of
// Windows Installer (ExitCodes = msi).
struct Package {
    const char* name;
    const char* product;
    std::string entry;
    long cancelled, failed;
};
const Package kPlain = {"uninstaller", "Uninst Probe", kEntry, 0, 1};
const Package kMsi = {"uninstaller_msi", "Uninst Msi", kUninstallKey + "{E2E-UNINSTALLER-MSI}", 1602, 1603};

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

// A message as the log holds it: its line breaks as spaces, in the kit's encoding.
std::string LogLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::string line : lines) {
        for (char& c : line)
            if (c == '\n') c = ' ';
        text += line + "\r\n";
    }
    return InLogEncoding(text);
}

class Uninstall : public ProbeTest {
protected:
    void TearDown() override {
        installer_.Stop();
        for (const std::string& key : {kEntry, kMsi.entry, kProbeAppPaths})
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
        ProbeTest::TearDown();
    }

    void InstallInto(const std::string& folder, const Package& package = kPlain) {
        Start(package.name, "/S /D=" + folder);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(installer_.WaitExit(), 0);
        ASSERT_TRUE(KeyExists(package.entry));
    }

    // What a completed uninstall leaves of folder: nothing of the package, no entry.
    void ExpectAllGoneFrom(const std::string& folder, const Package& package) {
        EXPECT_TRUE(PollUntil([&] { return !FolderExists(folder); })) << "the second phase";
        for (const std::string& file : kPackageFiles) EXPECT_FALSE(FileExists(folder + "\\" + file)) << file;
        EXPECT_FALSE(KeyExists(package.entry));
        EXPECT_FALSE(KeyExists(kProbeAppPaths));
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
        // The copy removes the folder after its own file: only once the copy has ended (it goes
        // when it ends, its last handle closed with it) is what it leaves final.
        EXPECT_TRUE(PollUntil([&] { return TemporaryCopies() == copiesBefore; })) << "a temporary copy is left";
        for (const std::string& file : kPackageFiles) EXPECT_FALSE(FileExists(target + "\\" + file)) << file;
        EXPECT_FALSE(FolderExists(target + "\\Sub\\Deep"));
        EXPECT_EQ(FolderExists(target), c.folderStays) << c.userFile;
        if (c.userFile[0] != 0) {
            EXPECT_TRUE(FileExists(target + "\\" + c.userFile));
        }
        EXPECT_FALSE(KeyExists(kEntry));
        EXPECT_FALSE(KeyExists(kProbeAppPaths));
        if (c.userFile[0] != 0) {
            DeleteFileA((target + "\\" + c.userFile).c_str());
            RemoveDirectoryA((target + "\\Sub").c_str());
            RemoveDirectoryA(target.c_str());
        }
    }
}

// The question, in the package's language and titled as every window of the uninstaller: Да
// removes everything and shows nothing more; Нет removes nothing, keeps the entry and says so.
// The log has every message the run shows, and the code it returns.
TEST_F(Uninstall, ItAsksOnceAndYesRemovesEverythingWhileNoRemovesNothing) {
    const struct {
        const Package& package;
        int answer;
    } cases[] = {{kPlain, IDYES}, {kPlain, IDNO}, {kMsi, IDYES}, {kMsi, IDNO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.package.name) + (c.answer == IDYES ? " Да" : " Нет"));
        const std::string target = scratch_ + "\\Uninst Asked", log = scratch_ + "\\asked.log";
        const std::string caption = Caption(c.package.product, kUninstall);
        const std::vector<std::string> copiesBefore = TemporaryCopies();
        InstallInto(target, c.package);
        DeleteFileA(log.c_str());
        Start(target + "\\Uninstall.exe", "/LOG=\"" + log + "\"");
        HWND question = Await(IsUninstallDialog, "uninstall question");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(WindowText(question), caption);
        EXPECT_EQ(ItemText(question, IDC_UNINSTALL_TEXT), Filled(kQuestion, c.package.product));
        // Nothing goes before the answer.
        for (const std::string& file : kPackageFiles) EXPECT_TRUE(FileExists(target + "\\" + file)) << file;
        PostCommand(question, c.answer);
        if (c.answer == IDYES) {
            ExpectExit(0);
            ExpectAllGoneFrom(target, c.package);
            EXPECT_TRUE(PollUntil([&] { return TemporaryCopies() == copiesBefore; })) << "the copy has not ended";
            EXPECT_EQ(ReadFileText(log), LogLines({"Exit code: 0"}));
        } else {
            ExpectMessage(kUninstallCancelled, nullptr, caption);
            ExpectExit(c.package.cancelled);
            EXPECT_EQ(ReadFileText(log),
                      LogLines({kUninstallCancelled, "Exit code: " + std::to_string(c.package.cancelled)}));
            ExpectProbeFilesIn(target);
            EXPECT_TRUE(FileExists(target + "\\Uninstall.exe"));
            EXPECT_TRUE(KeyExists(c.package.entry));
            EXPECT_TRUE(KeyExists(kProbeAppPaths));
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, c.package.entry.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProbeAppPaths.c_str());
        RemoveTree(target);
    }
}

// A deployment tool reads the log once, when the run it started has returned: the copy that
// removes Uninstall.exe after it adds no exit code of its own. Only when it cannot remove the
// file does it say so, its message alone; a later run completes.
TEST_F(Uninstall, TheLogHoldsTheFirstRunsExitCodeAloneWhateverTheCopyDoes) {
    for (const bool copyBlocked : {false, true}) {
        SCOPED_TRACE(copyBlocked ? "Uninstall.exe held" : "the copy completes");
        const std::string target = scratch_ + "\\Uninst Logged", log = scratch_ + "\\logged.log";
        const std::string self = target + "\\Uninstall.exe";
        const std::vector<std::string> copiesBefore = TemporaryCopies();
        InstallInto(target);
        DeleteFileA(log.c_str());
        // Shared for reading, so it runs, but not for deletion.
        HANDLE held = copyBlocked ? CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0)
                                  : INVALID_HANDLE_VALUE;
        if (copyBlocked) {
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        EXPECT_EQ(UninstallFrom(target, "/S /LOG=\"" + log + "\""), 0);
        EXPECT_TRUE(PollUntil([&] { return TemporaryCopies() == copiesBefore; })) << "the copy has not ended";
        std::vector<std::string> lines = {"Exit code: 0"};
        if (copyBlocked) lines.push_back(Filled(kCannotRemove, target + "\\", "Uninstall.exe"));
        EXPECT_EQ(ReadFileText(log), LogLines(lines));
        EXPECT_EQ(FileExists(self), copyBlocked);
        EXPECT_FALSE(KeyExists(kEntry));
        if (copyBlocked) {
            CloseHandle(held);
            EXPECT_EQ(UninstallFrom(target), 0);
        }
        ExpectAllGoneFrom(target, kPlain);
    }
}

// A file that cannot be deleted, held open or read-only, stops the uninstall at that file with
// its message (with /S a line of the log) and the failure's code: the entry stays, and so does
// every file listed after it. Once the file can go, a second run completes.
TEST_F(Uninstall, AFileThatCannotGoStopsItWithItsMessageKeepingTheEntryAndASecondRunCompletes) {
    enum Hold { kOpen, kReadOnly };
    const struct {
        Hold hold;
        const Package& package;
    } cases[] = {{kOpen, kPlain}, {kOpen, kMsi}, {kReadOnly, kPlain}, {kReadOnly, kMsi}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.package.name) + (c.hold == kOpen ? " held open" : " read-only"));
        const std::string target = scratch_ + "\\Uninst Held", log = scratch_ + "\\un.log";
        const std::string blocked = target + "\\data.bin";
        InstallInto(target, c.package);
        DeleteFileA(log.c_str());
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.hold == kOpen) {
            held = CreateFileA(blocked.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            // Wine keeps the attribute as the file's Unix write permission, and refuses to delete
            // a file that has none, even to root.
            ASSERT_TRUE(SetFileAttributesA(blocked.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        EXPECT_EQ(UninstallFrom(target, "/S /LOG=\"" + log + "\""), c.package.failed);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(ReadFileText(log), LogLines({Filled(kCannotRemove, target + "\\", "data.bin"), kUninstallFailed,
                                               "Exit code: " + std::to_string(c.package.failed)}));
        EXPECT_TRUE(FileExists(blocked));
        EXPECT_FALSE(FileExists(target + "\\Probe.exe")) << "listed before it";
        // Listed after the one that stopped it: not reached, still there.
        EXPECT_TRUE(FileExists(target + "\\Sub\\Data File-1.txt"));
        EXPECT_TRUE(FileExists(target + "\\Sub\\Deep\\note.txt"));
        EXPECT_TRUE(FileExists(target + "\\Uninstall.exe"));
        EXPECT_TRUE(KeyExists(c.package.entry));
        EXPECT_TRUE(KeyExists(kProbeAppPaths));
        if (c.hold == kReadOnly) {
            ASSERT_TRUE(SetFileAttributesA(blocked.c_str(), FILE_ATTRIBUTE_NORMAL));
        }
        EXPECT_EQ(UninstallFrom(target), 0);
        ExpectAllGoneFrom(target, c.package);
    }
}

// A subfolder that is a link leads outside the install folder: nothing below it is the
// package's. What it points to stays whole, and so does the link; the rest goes.
TEST_F(Uninstall, ASubfolderThatIsALinkIsNotFollowed) {
    const struct {
        const char* linked;
        std::vector<std::string> below;  // the package's files below the link
    } cases[] = {{"Sub", {"Data File-1.txt", "Deep\\note.txt"}}, {"Sub\\Deep", {"note.txt"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linked);
        // A folder of its own each: the link left behind is the scratch folder's to remove.
        const std::string target = scratch_ + "\\Uninst Linked " + std::to_string(&c - cases);
        const std::string elsewhere = target + " Elsewhere";
        const std::string link = target + "\\" + c.linked;
        InstallInto(target);
        // The package's own folder moved away, the link in its place: the files are all there
        // to be taken, through the link.
        ASSERT_TRUE(MoveFileA(link.c_str(), elsewhere.c_str()));
        ASSERT_TRUE(MakeUnixLink(link, elsewhere));
        EXPECT_EQ(UninstallFrom(target), 0);
        EXPECT_TRUE(PollUntil([&] { return !FileExists(target + "\\Uninstall.exe"); })) << "the second phase";
        for (const std::string& file : c.below) EXPECT_TRUE(FileExists(elsewhere + "\\" + file)) << file;
        const DWORD attributes = GetFileAttributesA(link.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) << "the link";
        for (const char* file : {"Probe.exe", "data.bin"}) EXPECT_FALSE(FileExists(target + "\\" + file)) << file;
        if (std::string(c.linked) != "Sub") {
            EXPECT_FALSE(FileExists(target + "\\Sub\\Data File-1.txt"));
        }
        EXPECT_FALSE(KeyExists(kEntry));
    }
}

// Without Uninstaller = yes the same package installs no Uninstall.exe and its entry names no
// uninstall command; everything else of the entry is the same.
TEST_F(Uninstall, APackageWithoutItInstallsNoUninstallerAndItsEntryNamesNone) {
    const std::string target = scratch_ + "\\Uninst Compared";
    struct Installed {
        std::vector<std::string> files;
        Values entry;
    };
    Installed with, without;
    for (auto [package, installed] : {std::pair{"uninstaller", &with}, std::pair{"uninstaller_off", &without}}) {
        SCOPED_TRACE(package);
        Start(package, "/S /D=" + target);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(installer_.WaitExit(), 0);
        installed->files = FolderEntries(target);
        installed->entry = ReadKey(HKEY_LOCAL_MACHINE, kEntry).value_or(Values{});
        ASSERT_EQ(installed->entry["EstimatedSize"].type, DWORD(REG_DWORD));
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry.c_str());
        RemoveTree(target);
    }
    EXPECT_EQ(with.entry["UninstallString"], (Value{REG_SZ, "\"" + target + "\\Uninstall.exe\""}));
    EXPECT_EQ(with.entry["QuietUninstallString"], (Value{REG_SZ, "\"" + target + "\\Uninstall.exe\" /S"}));
    // Uninstall.exe counts in the payload's size.
    EXPECT_GT(std::stoul(with.entry["EstimatedSize"].data), std::stoul(without.entry["EstimatedSize"].data));
    for (const char* name : {"UninstallString", "QuietUninstallString", "EstimatedSize"}) with.entry.erase(name);
    without.entry.erase("EstimatedSize");
    EXPECT_EQ(without.entry, with.entry);
    EXPECT_EQ(with.files, (std::vector<std::string>{"Probe.exe", "Sub", "Uninstall.exe", "data.bin"}));
    EXPECT_EQ(without.files, (std::vector<std::string>{"Probe.exe", "Sub", "data.bin"}));
}

TEST_F(Uninstall, RunFromACopiedFolderItRemovesOnlyWhatIsInThatFolder) {
    const std::string target = scratch_ + "\\Uninst Original", copy = scratch_ + "\\Uninst Copy";
    InstallInto(target);
    ASSERT_TRUE(CreateDirectoryA(copy.c_str(), 0));
    for (const char* file : {"Uninstall.exe", "Probe.exe", "data.bin"})
        ASSERT_TRUE(CopyFileA((target + "\\" + file).c_str(), (copy + "\\" + file).c_str(), TRUE)) << file;
    EXPECT_EQ(UninstallFrom(copy), 0);
    EXPECT_TRUE(PollUntil([&] { return !FolderExists(copy); }));
    for (const std::string& file : kPackageFiles) EXPECT_TRUE(FileExists(target + "\\" + file)) << file;
    // The entries name the original's folder, not the copy's.
    EXPECT_TRUE(KeyExists(kEntry));
    EXPECT_TRUE(KeyExists(kProbeAppPaths));
}

}  // namespace
