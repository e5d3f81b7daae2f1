// The fixture of the Windows-side tests: a scratch folder per test, one installer, and the common steps.
#ifndef TESTS_E2E_INSTALLER_TEST_H
#define TESTS_E2E_INSTALLER_TEST_H

#include <gtest/gtest.h>

#include "driver.h"
#include "messages.h"

extern const char kAppPaths[];
extern const char kCurrentVersion[];

// The names the installer with process id pid tries, in turn, for the new file it writes
// beside target before renaming it over it.
std::vector<std::string> PartialNames(const std::string& target, DWORD pid);

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the installer of a test package (or a full path to a Setup.exe), with arguments
    // behind its quoted path.
    void Start(const std::string& setupExe, const std::string& arguments = "");
    HWND Await(bool (*kind)(HWND), const char* what);
    // The welcome dialog: accept it.
    void AcceptWelcome();
    // The folder dialog: type folder into the field and press Да.
    void ChooseFolder(const std::string& folder);
    // A message box with exactly this text, owned by owner: check its title and press OK.
    void ExpectMessage(const std::string& text, HWND owner, const std::string& caption);
    // Expects the whole process to end with this code.
    void ExpectExit(long code);
    // The failure ending: the step's own message, then IDS_SETUP_FAILED, both owned by owner
    // and titled caption, then exit code 1.
    void ExpectSetupFails(const std::string& message, HWND owner, const std::string& caption);
    // Installs package into folder through every dialog, and expects the progress dialog to
    // fail at file with IDS_CANNOT_WRITE, titled caption.
    void ExpectWriteFails(const std::string& package, const std::string& folder, const std::string& file,
                          const std::string& caption);
    // Each (installed name, source path) pair: the file below folder holds the source's bytes.
    void ExpectFilesIn(const std::string& folder,
                       const std::vector<std::pair<std::string, std::string>>& files);
    // The files the probe package installs, compared byte for byte below folder.
    void ExpectProbeFilesIn(const std::string& folder);

    // How long a step may still wait: once the test has failed, nothing more is awaited.
    DWORD Budget() const { return HasFailure() ? 0 : kWaitMs; }

    std::string scratch_;  // C:\e2e\<test name>, made fresh for each test
    Installer installer_;
};

// The probe package's tests: no App Paths entry for Probe.exe at the start, and the App
// Paths entry and "ProgramFilesDir" put back as they were at the end.
class ProbeTest : public InstallerTest {
protected:
    void SetUp() override;
    ScopedMachineValue appPath_{std::string(kAppPaths) + "Probe.exe", ""};
    ScopedMachineValue programFiles_{kCurrentVersion, "ProgramFilesDir"};
};

#endif
