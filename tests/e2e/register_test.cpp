// Register = yes: the Apps & Features and App Paths entries an install writes, found again by the next installer, and none from a package that does not ask.
#include <algorithm>
#include <map>

#include "installer_test.h"
#include "kit.h"
#include "registry.h"

namespace {

const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kProductCode[] = "{E2E-REGISTERED-PROBE}";
const std::string kEntry = std::string(kUninstall) + "\\" + kProductCode;
const std::string kProbeAppPaths = std::string(kAppPaths) + "Probe.exe";

// What a package may write where Windows and the next installer look: the Uninstall key's
// entries and the probe's App Paths entry, under both roots.
struct RegistrySnapshot {
    std::vector<std::string> machineEntries, userEntries;
    std::optional<Values> machineAppPath, userAppPath;
};

RegistrySnapshot Snapshot() {
    return {Subkeys(HKEY_LOCAL_MACHINE, kUninstall), Subkeys(HKEY_CURRENT_USER, kUninstall),
            ReadKey(HKEY_LOCAL_MACHINE, kProbeAppPaths), ReadKey(HKEY_CURRENT_USER, kProbeAppPaths)};
}

// The payload as Apps & Features counts it: the installed files' bytes in KiB, rounded up.
std::string KibOf(const std::string& folder, const std::vector<std::string>& files) {
    unsigned long long bytes = 0;
    for (const std::string& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA((folder + "\\" + file).c_str(), GetFileExInfoStandard, &data))
            bytes += (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    }
    return std::to_string((bytes + 1023) / 1024);
}

class Register : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const std::string& key : {kEntry, kProbeAppPaths})
                if (!ReadKey(root, key)) made_.push_back({root, key});
    }

    void TearDown() override {
        // The session's registry is every group's: the keys that were not there before go,
        // whatever this test's installers wrote into them.
        installer_.Stop();
        for (const auto& [root, key] : made_) {
            RegDeleteTreeA(root, key.c_str());
            RegDeleteKeyA(root, key.c_str());
        }
        ProbeTest::TearDown();
    }

    void InstallSilently(const std::string& package, const std::string& arguments) {
        Start(package, arguments);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(installer_.WaitExit(), 0) << package << " " << arguments;
    }

    // Exactly the values an install of the package into folder writes; quiet is what its
    // QuietUninstallString adds, "" for none.
    Values Expected(const std::string& folder, const std::string& version, const std::vector<std::string>& files,
                    const std::string& quiet) {
        const std::string uninstall = "\"" + folder + "\\Sub\\Data File-1.txt\"";
        Values values = {{"DisplayName", {REG_SZ, "Reg Probe"}},
                {"DisplayVersion", {REG_SZ, version}},
                {"Publisher", {REG_SZ, "Probe Works"}},
                {"InstallLocation", {REG_SZ, folder + "\\"}},
                {"DisplayIcon", {REG_SZ, folder + "\\Probe.exe"}},
                {"EstimatedSize", {REG_DWORD, KibOf(folder, files)}},
                {"NoModify", {REG_DWORD, "1"}},
                {"NoRepair", {REG_DWORD, "1"}},
                {"UninstallString", {REG_SZ, uninstall}}};
        if (!quiet.empty()) values["QuietUninstallString"] = {REG_SZ, uninstall + " " + quiet};
        return values;
    }

    std::vector<std::pair<HKEY, std::string>> made_;
    const std::vector<std::string> files_ = {"Probe.exe", "data.bin", "Sub\\Data File-1.txt"};
    const std::vector<std::string> updateFiles_ = {"Probe.exe", "data.bin", "Sub\\Data File-1.txt",
                                                   "Sub\\Deep\\note.txt"};
};

TEST_F(Register, AnInstallWritesExactlyTheEntryAndTheAppPathsOfItsFolder) {
    const std::string target = scratch_ + "\\Registered Here";
    InstallSilently("register", "/S /D=" + target);
    EXPECT_EQ(ReadKey(HKEY_LOCAL_MACHINE, kEntry), Expected(target, "1.2.3", files_, "/S /LOG=un.log"));
    const Values appPath = {{"", {REG_SZ, target + "\\Probe.exe"}}, {"Path", {REG_SZ, target + "\\"}}};
    EXPECT_EQ(ReadKey(HKEY_LOCAL_MACHINE, kProbeAppPaths), appPath);
    // An installer that may be denied the machine's keys falls back to the user's only then.
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, kEntry), std::nullopt);
}

// The next installer finds the install through the App Paths entry the first one wrote: an
// unattended one installs there, and replaces the entry's values in place, its version too,
// and removes the quiet uninstall command it no longer names.
TEST_F(Register, TheNextInstallerFindsTheFolderAndUpdatesTheEntryInPlace) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Elsewhere"));
    const std::string target = scratch_ + "\\Registered";
    InstallSilently("register", "/S /D=" + target);
    InstallSilently("register_update", "/S");
    EXPECT_TRUE(FileExists(target + "\\Sub\\Deep\\note.txt"));
    EXPECT_FALSE(FolderExists(scratch_ + "\\Elsewhere"));
    EXPECT_EQ(ReadKey(HKEY_LOCAL_MACHINE, kEntry), Expected(target, "1.3", updateFiles_, ""));
    const std::vector<std::string> entries = Subkeys(HKEY_LOCAL_MACHINE, kUninstall);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), kProductCode), 1);
}

// Interactively, the same lookup shows the replace question.
TEST_F(Register, TheNextInteractiveInstallerAsksToReplaceTheRegisteredInstall) {
    const std::string target = scratch_ + "\\Registered";
    InstallSilently("register", "/S /D=" + target);
    Start("register_update");
    ASSERT_FALSE(HasFatalFailure());
    AcceptWelcome();
    EXPECT_NE(Await(IsReplaceDialog, "the replace question"), (HWND)0);
    installer_.Stop();
}

// While it lives, the machine's entry of the probe product cannot be made: its name is a link
// to a key below a volatile one, where no lasting key can be created. The one failure of the
// registry Wine can be made to give: it does not hold a key to its security descriptor.
class EntryCannotBeMade {
public:
    EntryCannotBeMade() {
        HKEY key = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVolatile, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegCloseKey(key);
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        // The target as the kernel names it, without a terminator.
        const std::wstring target = L"\\Registry\\Machine\\" + Wide(kVolatile) + L"\\Entry";
        linked_ = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                                 DWORD(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~EntryCannotBeMade() {
        HKEY link = 0;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) == ERROR_SUCCESS) {
            RegDeleteKeyW(link, L"");
            RegCloseKey(link);
        }
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVolatile);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVolatile);
    }
    bool Linked() const { return linked_; }

private:
    static constexpr const char* kVolatile = "Software\\E2E Volatile";
    bool linked_ = false;
};

// An entry that cannot be written fails the install, with its message and exit code 1, after
// its files; a package that may run unelevated does not send it to the user's keys for any
// failure but a denied access.
TEST_F(Register, AnEntryThatCannotBeWrittenFailsTheInstallWithItsMessage) {
    const std::string log = scratch_ + "\\setup.log";
    EntryCannotBeMade unwritable;
    ASSERT_TRUE(unwritable.Linked());
    HKEY probe = 0;
    const LONG refused =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &probe, nullptr);
    if (refused == ERROR_SUCCESS) RegCloseKey(probe);
    ASSERT_EQ(refused, ERROR_CHILD_MUST_BE_VOLATILE);
    for (const char* package : {"register", "register_user"}) {
        SCOPED_TRACE(package);
        DeleteFileA(log.c_str());
        const std::string target = scratch_ + "\\" + package;
        Start(package, "/S /LOG=\"" + log + "\" /D=" + target);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(installer_.WaitExit(), 1);
        EXPECT_EQ(ReadFileText(log), InLogEncoding(std::string(kCannotRegister) + "\r\n" + kSetupFailed +
                                                   "\r\nExit code: 1\r\n"));
        for (const std::string& file : files_) EXPECT_TRUE(FileExists(target + "\\" + file)) << file;
        EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, kEntry), std::nullopt);
    }
}

// A managed install: unattended, registered, with the exit codes deployment tools read and the
// launch as the desktop's user. It installs silently with 0 and every value of its entry, the
// next silent run finds it through its App Paths entry, a failure is 1603 and a run beside
// another of the product 1618.
TEST_F(Register, AManagedInstallIsSilentRegisteredFoundAgainAndReturnsItsCodes) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Elsewhere"));
    const std::string target = scratch_ + "\\Managed";
    InstallSilently("managed", "/S /D=" + target);
    EXPECT_EQ(ReadKey(HKEY_LOCAL_MACHINE, kEntry), Expected(target, "1.2.3", files_, "/S /LOG=un.log"));
    RemoveTree(target + "\\Sub");
    InstallSilently("managed", "/S");
    EXPECT_TRUE(FileExists(target + "\\Sub\\Data File-1.txt")) << "the second run did not install where the first did";
    EXPECT_FALSE(FolderExists(scratch_ + "\\Elsewhere"));

    Start("managed", "/S /D=relative\\folder");
    ExpectExit(1603);

    Start("managed");
    ASSERT_NE(Await(IsWelcomeDialog, "welcome dialog"), nullptr);
    Installer second;
    std::string error;
    ASSERT_TRUE(second.Start(PackagePath("managed"), scratch_, &error, "/S")) << error;
    EXPECT_EQ(second.WaitExit(Budget()), 1618);
    installer_.Stop();
}

// A package that does not say Register leaves both roots' Uninstall keys and App Paths entries
// as they were.
TEST_F(Register, APackageWithoutRegisterWritesNothingToTheRegistry) {
    const RegistrySnapshot before = Snapshot();
    InstallSilently("unattended", "/S /D=" + scratch_ + "\\Quiet");
    EXPECT_TRUE(FileExists(scratch_ + "\\Quiet\\Probe.exe"));
    const RegistrySnapshot after = Snapshot();
    EXPECT_EQ(after.machineEntries, before.machineEntries);
    EXPECT_EQ(after.userEntries, before.userEntries);
    EXPECT_EQ(after.machineAppPath, before.machineAppPath);
    EXPECT_EQ(after.userAppPath, before.userAppPath);
}

}  // namespace
