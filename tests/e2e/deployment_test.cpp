// What deployment tools and the user see after a run: the exit codes of ExitCodes = msi, one run per product, and the launch of Launch = no | user.
#include "installer_test.h"
#include "kit.h"

namespace {

const char kLaunchLog[] = "C:\\e2e\\launch.log";

class Deployment : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        log_ = scratch_ + "\\setup.log";
    }
    // Through the welcome and folder dialogs into folder; the exit code once it ended.
    long InstallInteractively(const std::string& package, const std::string& folder,
                              const std::string& arguments = "") {
        Start(package, arguments);
        AcceptWelcome();
        ChooseFolder(folder);
        return installer_.WaitExit(Budget());
    }
    // The probe program was never started: it would have logged its start by now.
    void ExpectNothingStarted() {
        EXPECT_FALSE(PollUntil([] { return FileExists(kLaunchLog); }, 1500))
            << ReadFileText(kLaunchLog).value_or("");
    }
    std::string log_;
};

// The same three endings of a package with ExitCodes = msi and of one without it: installed,
// cancelled by the user in the folder dialog, failed (a /D= that is not absolute cannot be made).
TEST_F(Deployment, EachEndingHasItsCodeWithMsiExitCodesAndTheOldOnesWithout) {
    const struct {
        const char* package;
        const char* product;
        long installed, cancelled, failed;
    } cases[] = {
        {"msi_codes", "Coded Probe", 0, 1602, 1603},
        {"unattended", "Quiet Probe", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        const std::string target = scratch_ + "\\" + c.package;
        EXPECT_EQ(InstallInteractively(c.package, target), c.installed);
        ExpectProbeFilesIn(target);

        Start(c.package);
        AcceptWelcome();
        HWND folder = Await(IsFolderDialog, "folder dialog");
        ASSERT_NE(folder, nullptr);
        PostCommand(folder, IDCANCEL);
        ExpectMessage(kSetupCancelled, folder, Caption(c.product));
        ExpectExit(c.cancelled);

        DeleteFileA(log_.c_str());
        Start(c.package, "/S /LOG=\"" + log_ + "\" /D=relative\\folder");
        ExpectExit(c.failed);
        EXPECT_EQ(ReadFileText(log_), InLogEncoding(std::string(kCannotCreateFolder) + "\r\n" + kSetupFailed +
                                                    "\r\nExit code: " + std::to_string(c.failed) + "\r\n"));
        EXPECT_FALSE(FolderExists(scratch_ + "\\relative"));
        // A command line that fails before the manifest is read ends with the same code.
        Start(c.package, "/S /LOG=\"C:\\a b.txt /D=" + scratch_ + "\\App");
        ExpectExit(c.failed);
    }
}

// A second run of a package with ExitCodes = msi, while the first waits at its welcome
// dialog, ends at once with 1618 and shows nothing; once the first has ended, the product
// runs again. A package without the key takes no lock: its second run shows its own welcome.
TEST_F(Deployment, ASecondRunOfTheProductEndsWith1618OnlyWithMsiExitCodes) {
    const struct {
        const char* package;
        bool refused;
    } cases[] = {{"msi_codes", true}, {"unattended", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        Start(c.package);
        HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
        ASSERT_NE(welcome, nullptr);
        DeleteFileA(log_.c_str());
        Installer second;
        std::string error;
        ASSERT_TRUE(second.Start(PackagePath(c.package), scratch_, &error, "/LOG=\"" + log_ + "\"")) << error;
        if (c.refused) {
            EXPECT_EQ(second.WaitExit(Budget()), 1618);
            EXPECT_EQ(ReadFileText(log_), InLogEncoding("Exit code: 1618\r\n"));
        } else {
            EXPECT_NE(WaitForWindow(second, IsWelcomeDialog, Budget()), nullptr) << "the second run showed nothing";
            second.Stop();
        }
        EXPECT_TRUE(installer_.Running()) << "the first run ended";
        installer_.Stop();
        Start(c.package);
        EXPECT_NE(Await(IsWelcomeDialog, "welcome dialog of the run after the first"), nullptr);
        installer_.Stop();
    }
}

TEST_F(Deployment, LaunchNoStartsNothing) {
    const std::string target = scratch_ + "\\App";
    EXPECT_EQ(InstallInteractively("launch_no", target, "/LOG=\"" + log_ + "\""), 0);
    ExpectProbeFilesIn(target);
    ExpectNothingStarted();
    EXPECT_EQ(ReadFileText(log_), InLogEncoding("Exit code: 0\r\n"));
}

// Launch = user where the desktop has no shell window (the sessions' Wine desktop runs none):
// the route's first step fails, and the installer must not start the program itself in its
// place (it may be elevated); it says why in the log alone, with no box.
TEST_F(Deployment, LaunchUserWithoutTheDesktopsShellStartsNothingAndLogsWhy) {
    if (GetShellWindow() != nullptr) GTEST_SKIP() << "this desktop has a shell window";
    const std::string target = scratch_ + "\\Shell App";
    Start("launch_user", "/LOG=\"" + log_ + "\"");
    AcceptWelcome();
    ChooseFolder(target);
    EXPECT_EQ(installer_.WaitExit(Budget()), 0);
    ExpectProbeFilesIn(target);
    ExpectNothingStarted();
    EXPECT_EQ(ReadFileText(log_),
              InLogEncoding("The program was not started as the desktop's user: the desktop has no shell window\r\n"
                            "Exit code: 0\r\n"));
}

}  // namespace
