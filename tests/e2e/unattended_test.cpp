// Unattended installs: /S and /P with /D= and /LOG=, watched for windows the whole run, and ignored unless the package opts in.
#include <algorithm>

#include "installer_test.h"
#include "kit.h"

namespace {

const std::string kCaption = Caption("Quiet Probe");
const char kLaunchLog[] = "C:\\e2e\\launch.log";

// A visible top-level window the installer showed, as it was when first seen.
struct SeenWindow {
    HWND window;
    std::wstring className;
    bool progress;
};

std::string Describe(const std::vector<SeenWindow>& seen) {
    std::string all;
    for (const SeenWindow& w : seen)
        all += w.progress ? std::string("progress dialog; ")
                          : "window of class " + Utf8(w.className) + "; ";
    return all;
}

// The messages as the log holds them: each on one line, its line breaks as spaces, in the
// kit's encoding of a log, CRLF.
std::string LogOf(const std::vector<std::string>& messages) {
    std::string log;
    for (std::string line : messages) {
        std::replace(line.begin(), line.end(), '\n', ' ');
        log += InLogEncoding(line) + "\r\n";
    }
    return log;
}

class Unattended : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        log_ = scratch_ + "\\setup.log";
    }

    // Runs the unattended package with these arguments to its end, looking at every visible
    // top-level window of the process the whole time; returns what it saw, and its exit code
    // in exitCode (-1 when it did not end within the bound).
    std::vector<SeenWindow> RunWatching(const std::string& package, const std::string& arguments,
                                        long* exitCode) {
        std::vector<SeenWindow> seen;
        *exitCode = -1;
        Start(package, arguments);
        if (HasFatalFailure()) return seen;
        PollUntil(
            [&] {
                const bool running = installer_.Running();
                FindWindowOf(installer_, [&](HWND w) {
                    if (std::none_of(seen.begin(), seen.end(), [w](const SeenWindow& s) { return s.window == w; })) {
                        wchar_t name[64] = {};
                        GetClassNameW(w, name, 64);
                        seen.push_back({w, name, IsProgressDialog(w)});
                    }
                    return false;  // every window, not the first
                });
                return !running;
            },
            kWaitMs, 1);
        *exitCode = installer_.WaitExit(0);
        return seen;
    }

    // A run of /S: no window at any time, and the exit code.
    void ExpectSilentRun(const std::string& arguments, long exitCode, const std::string& package = "unattended") {
        long code = 0;
        const std::vector<SeenWindow> seen = RunWatching(package, arguments, &code);
        EXPECT_TRUE(seen.empty()) << Describe(seen);
        EXPECT_EQ(code, exitCode);
    }

    // The probe program was never started: it would have logged its start by now.
    void ExpectNothingStarted() {
        EXPECT_FALSE(PollUntil([] { return FileExists(kLaunchLog); }, 500))
            << ReadFileText(kLaunchLog).value_or("");
    }

    std::string log_;
};

TEST_F(Unattended, SilentInstallsIntoTheProposalWithoutAnyWindowAndStartsNothing) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    const std::string target = scratch_ + "\\Programs\\Quiet Probe";
    // Case and order do not matter, unknown switches are passed over, the last of /S and /P wins.
    for (const char* switches : {"/S", "/s /VERYSILENT /x=\"a /P b\"", "/P /S"}) {
        SCOPED_TRACE(switches);
        ExpectSilentRun(std::string(switches) + " /LOG=\"" + log_ + "\"", 0);
        ExpectProbeFilesIn(target);
        ExpectNothingStarted();
        EXPECT_EQ(ReadFileText(log_), LogOf({"Exit code: 0"}));
        RemoveTree(target);
        DeleteFileA(log_.c_str());
    }
}

TEST_F(Unattended, AFolderGivenWithDWinsOverAnEarlierInstallationQuotedOrNot) {
    ASSERT_TRUE(appPath_.Set(scratch_ + "\\Earlier\\Probe.exe"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Some Place"));
    const std::string target = scratch_ + "\\Some Place\\App";
    for (const std::string& arguments : {"/S /D=\"" + target + "\"", "/S /D=" + target, "/s /d=" + target + "\\  "}) {
        SCOPED_TRACE(arguments);
        ExpectSilentRun(arguments, 0);
        ExpectProbeFilesIn(target);
        EXPECT_FALSE(FolderExists(scratch_ + "\\Earlier"));
        RemoveTree(target);
    }
}

// Deployment tools quote what they pass; a switch in quotes is still the switch.
TEST_F(Unattended, QuotedSwitchesAreTheSwitches) {
    const std::string target = scratch_ + "\\Quoted Place\\App";
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Quoted Place"));
    ExpectSilentRun("\"/S\" \"/LOG=" + log_ + "\" \"/D=" + target + "\"", 0);
    ExpectProbeFilesIn(target);
    EXPECT_EQ(ReadFileText(log_), LogOf({"Exit code: 0"}));
}

// An administrator's /D= may name a folder several levels below any that exists.
TEST_F(Unattended, DMakesEveryMissingLevelOfItsFolder) {
    const std::string target = scratch_ + "\\Tools\\Vendor\\Quiet Probe";
    ExpectSilentRun("/S /D=" + target, 0);
    ExpectProbeFilesIn(target);
}

// A quote never closed swallows what follows it, here the /D= after the log's path: the run
// must not go on without it, nor wait at a message box, even when no /S was read.
TEST_F(Unattended, AnUnclosedQuoteFailsWithoutAnyWindowAndInstallsNothing) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    const std::string target = scratch_ + "\\App";
    for (const std::string& arguments : {"/S /LOG=\"" + log_ + " /D=" + target, std::string("/LOG=\"C:\\a b.txt /S"),
                                         "/LOG=" + log_ + " /P /D=\"" + target}) {
        SCOPED_TRACE(arguments);
        ExpectSilentRun(arguments, 1);
        EXPECT_FALSE(FolderExists(target));
        EXPECT_FALSE(FolderExists(scratch_ + "\\Programs\\Quiet Probe"));
        ExpectNothingStarted();
    }
    // The log given before the quote has the message.
    EXPECT_EQ(ReadFileText(log_), LogOf({kUnclosedQuote, kSetupFailed, "Exit code: 1"}));
}

TEST_F(Unattended, DTakesTheRestOfTheLineSoASwitchBehindItIsPartOfTheFolder) {
    Start("unattended", "/D=" + scratch_ + "\\App /S");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), scratch_ + "\\App /S");
    PostCommand(folder, IDCANCEL);
    ExpectMessage(kSetupCancelled, folder, kCaption);
    ExpectExit(0);
}

TEST_F(Unattended, AnEarlierInstallationIsReplacedWithoutAsking) {
    const std::string earlier = scratch_ + "\\Earlier";
    ASSERT_TRUE(appPath_.Set(earlier + "\\Probe.exe"));
    ASSERT_TRUE(MakeFolders(earlier));
    ASSERT_TRUE(WriteFileText(earlier + "\\data.bin", "the old version"));
    ASSERT_TRUE(WriteFileText(earlier + "\\mine.txt", "the user's own"));
    ExpectSilentRun("/S", 0);
    ExpectProbeFilesIn(earlier);
    EXPECT_EQ(ReadFileText(earlier + "\\mine.txt"), "the user's own");
    ExpectNothingStarted();
}

// With nobody to see it, an App Paths value without an absolute folder is no earlier
// installation: the files would land in the current folder or a drive's root.
TEST_F(Unattended, AnEarlierInstallationWithoutAnAbsoluteFolderIsPassedOver) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    const std::string target = scratch_ + "\\Programs\\Quiet Probe";
    for (const char* value : {"Probe.exe", "bin\\Probe.exe", "C:Probe.exe"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(appPath_.Set(value));
        ExpectSilentRun("/S", 0);
        ExpectProbeFilesIn(target);
        EXPECT_FALSE(FileExists(scratch_ + "\\Probe.exe")) << "installed into the current folder";
        EXPECT_FALSE(FileExists(scratch_ + "\\bin\\Probe.exe"));
        EXPECT_FALSE(FileExists("C:\\Probe.exe")) << "installed into the drive's root";
        RemoveTree(target);
    }
}

TEST_F(Unattended, SilentWithProgressShowsTheProgressDialogAndNothingElse) {
    const std::string target = scratch_ + "\\Shown";
    long code = 0;
    const std::vector<SeenWindow> seen = RunWatching("unattended", "/P /D=" + target, &code);
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(seen.empty()) << "the progress dialog never showed";
    for (const SeenWindow& w : seen) EXPECT_TRUE(w.progress) << Describe(seen);
    ExpectProbeFilesIn(target);
    ExpectNothingStarted();
}

TEST_F(Unattended, AFailureExitsWithOneShowingNothingAndTheMessagesGoToTheLog) {
    // The run script makes this folder's data.bin immutable: as root, Wine would write
    // through a file that is merely read-only.
    const std::string folder = EnvOr("E2E_READONLY_DIR", "");
    if (folder.empty()) GTEST_SKIP() << EnvOr("E2E_READONLY_SKIP", "E2E_READONLY_DIR is not set");
    const std::vector<std::string> expected = {
        Filled(kCannotWrite, folder + "\\", "data.bin"), kSetupFailed,
        "Exit code: 1"};
    // With the progress dialog up, its messages are not shown either.
    for (const char* mode : {"/S", "/P"}) {
        SCOPED_TRACE(mode);
        long code = 0;
        const std::vector<SeenWindow> seen =
            RunWatching("unattended", std::string(mode) + " /LOG=" + log_ + " /D=" + folder, &code);
        EXPECT_EQ(code, 1);
        for (const SeenWindow& w : seen) EXPECT_TRUE(w.progress && mode[1] == 'P') << Describe(seen);
        EXPECT_EQ(ReadFileText(log_), LogOf(expected));
        ExpectFilesIn(folder, {{"Probe.exe", BuiltProbePath()}});
        DeleteFileA((folder + "\\Probe.exe").c_str());
        DeleteFileA(log_.c_str());
    }
    ExpectNothingStarted();
}

TEST_F(Unattended, AFolderThatIsNotAbsoluteOrDoesNotFitIsOneThatCannotBeMade) {
    std::string fills511 = scratch_ + "\\";
    while (fills511.size() < 511) fills511 += 'f';
    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"relative", "Relative\\App"},
        {"relative, quoted", "\"Relative Place\\App\""},
        {"no drive", "\\App"},
        {"drive without backslash", "C:App"},
        {"empty", ""},
        {"511 characters, no room for the backslash", fills511},
        {"longer than the folder buffer", scratch_ + "\\" + std::string(600, 'l')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSilentRun("/S /LOG=" + log_ + " /D=" + c.folder, 1);
        EXPECT_EQ(ReadFileText(log_), LogOf({kCannotCreateFolder, kSetupFailed, "Exit code: 1"}));
        DeleteFileA(log_.c_str());
    }
    // The installer runs in the scratch folder: nothing was made relative to it.
    EXPECT_FALSE(FolderExists(scratch_ + "\\Relative"));
    EXPECT_FALSE(FolderExists(scratch_ + "\\Relative Place"));
    EXPECT_FALSE(FileExists(scratch_ + "\\App") || FolderExists(scratch_ + "\\App"));
    EXPECT_FALSE(FolderExists("C:\\App"));
}

TEST_F(Unattended, ALogThatCannotBeWrittenDoesNotStopTheInstall) {
    const std::string folder = scratch_ + "\\" + std::string(120, 'd');
    ASSERT_TRUE(MakeFolders(folder));
    std::string longest = folder + "\\";  // 259 characters: the most a log path may have
    while (longest.size() < 255) longest += 'l';
    longest += ".log";
    ASSERT_EQ(longest.size(), 259u);
    const std::string tooLong = longest.substr(0, 255) + "l.log";
    const struct {
        const char* name;
        std::string path;
        bool written;
    } cases[] = {
        {"259 characters", longest, true},
        {"260 characters", tooLong, false},
        {"a missing folder", scratch_ + "\\missing\\setup.log", false},
        {"a folder", folder, false},
    };
    const std::string target = scratch_ + "\\App";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSilentRun("/S /LOG=\"" + c.path + "\" /D=" + target, 0);
        ExpectProbeFilesIn(target);
        EXPECT_EQ(ReadFileText(c.path).has_value(), c.written);
        if (c.written) {
            EXPECT_EQ(ReadFileText(c.path), LogOf({"Exit code: 0"}));
        }
        RemoveTree(target);
    }
    EXPECT_FALSE(FolderExists(scratch_ + "\\missing"));
}

TEST_F(Unattended, WithoutSOrPEveryoneIsAskedAndWithoutOptingInEveryArgumentIsIgnored) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    const std::string given = scratch_ + "\\Given";
    const struct {
        const char* package;
        std::string arguments, caption, proposal, log;
    } cases[] = {
        // An unattended package without /S or /P: /D= is only the proposal, the log keeps
        // what the boxes said.
        {"unattended", "/LOG=" + log_ + " /D=" + given, kCaption, given, LogOf({kSetupCancelled, "Exit code: 0"})},
        // A package that did not opt in reads no argument at all.
        {"probe", "/S /P /LOG=" + log_ + " /D=" + given, Caption("Probe"), scratch_ + "\\Programs\\Probe", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        Start(c.package, c.arguments);
        AcceptWelcome();
        HWND folder = Await(IsFolderDialog, "folder dialog");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), c.proposal);
        PostCommand(folder, IDCANCEL);
        ExpectMessage(kSetupCancelled, folder, c.caption);
        ExpectExit(0);
        EXPECT_EQ(ReadFileText(log_).value_or(""), c.log);
        EXPECT_EQ(FileExists(log_), !c.log.empty());
        DeleteFileA(log_.c_str());
    }
    EXPECT_FALSE(FolderExists(given));
}

}  // namespace
