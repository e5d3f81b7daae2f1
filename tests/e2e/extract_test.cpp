// Writing the files behind the progress dialog: exact bytes, and every way a file can fail.
#include "installer_test.h"

namespace {

class Extraction : public ProbeTest {
protected:
    // Installs the probe package into folder and expects the failure on data.bin, the
    // second file: Probe.exe before it written, the subfolder files after it not.
    void ExpectCannotWriteDataBin(const std::string& folder);
};

const char kCaption[] = "Установка - Probe";

void Extraction::ExpectCannotWriteDataBin(const std::string& folder) {
    Start("probe");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    HWND box = WaitForMessageBox(installer_);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(progress), kCaption);
    EXPECT_EQ(ItemText(progress, 102), "Запись: data.bin ...");

    // Esc and Enter do not close the progress dialog, not even while a message is up.
    PostKey(progress, VK_ESCAPE);
    PostKey(progress, VK_RETURN);
    PostCommand(progress, IDCANCEL);
    PostCommand(progress, IDOK);
    Sleep(300);
    EXPECT_TRUE(IsWindowVisible(progress));

    ExpectMessage("Ошибка: Нельзя записать в '" + folder + "\\data.bin'\nВозможно Windows использует файл.",
                  progress, kCaption);
    EXPECT_TRUE(IsWindowVisible(progress)) << "the failure ends the process with the dialog up";
    ExpectMessage(kFailed, progress, kCaption);
    ExpectExit(1);
    EXPECT_TRUE(ReadFileText(folder + "\\Probe.exe") == ReadFileText(BuiltProbePath()));
    EXPECT_FALSE(FileExists(folder + "\\Sub\\Data File-1.txt"));
}

TEST_F(Extraction, AFileHeldOpenByAnotherProcessCannotBeWritten) {
    std::string folder = scratch_ + "\\Held";
    ASSERT_TRUE(MakeFolders(folder));
    ASSERT_TRUE(WriteFileText(folder + "\\data.bin", "in use"));
    HANDLE held = CreateFileA((folder + "\\data.bin").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExpectCannotWriteDataBin(folder);
    CloseHandle(held);
    EXPECT_EQ(ReadFileText(folder + "\\data.bin"), "in use");
}

TEST_F(Extraction, AReadOnlyTargetCannotBeWritten) {
    // The run script makes this folder's data.bin immutable: as root, Wine would write
    // through a file that is merely read-only.
    std::string folder = EnvOr("E2E_READONLY_DIR", "");
    if (folder.empty()) GTEST_SKIP() << EnvOr("E2E_READONLY_SKIP", "E2E_READONLY_DIR is not set");
    ExpectCannotWriteDataBin(folder);
    DeleteFileA((folder + "\\Probe.exe").c_str());
}

TEST_F(Extraction, AListedFileWithoutPayloadStopsTheSetupBeforeAnyFileIsWritten) {
    std::string folder = scratch_ + "\\NoPayload";
    Start("no_payload");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    ExpectMessage("Ошибка: Нет 'missing.txt'\nВозможно поврежден Setup.exe.", progress,
                  "Установка - NoPayload");
    ExpectMessage(kFailed, progress, "Установка - NoPayload");
    ExpectExit(1);
    // The payloads are all looked for before the first is written.
    for (const char* file : {"first.txt", "missing.txt", "third.txt"})
        EXPECT_FALSE(FileExists(folder + "\\" + file)) << file;
}

TEST_F(Extraction, ADamagedPackageIsReportedAndWritesNoFile) {
    // The probe package: its last file's payload with one byte inverted, its checksum list
    // left out, one entry short, one entry too many.
    for (const char* package : {"flipped_byte", "no_checksums", "checksums_short", "checksums_long"}) {
        SCOPED_TRACE(package);
        const std::string folder = scratch_ + "\\" + package;
        Start(package);
        AcceptWelcome();
        ChooseFolder(folder);
        HWND progress = Await(IsProgressDialog, "progress dialog");
        ASSERT_NE(progress, nullptr);
        ExpectMessage("Ошибка: Setup.exe поврежден", progress, kCaption);
        ExpectMessage(kFailed, progress, kCaption);
        ExpectExit(1);
        // Not even the files before the damaged one.
        for (const char* file : {"Probe.exe", "data.bin", "Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"})
            EXPECT_FALSE(FileExists(folder + "\\" + file)) << file;
    }
}

TEST_F(Extraction, AFullDiskFailsInsteadOfLeavingATruncatedFile) {
    // A small tmpfs the run script mounts as a Wine drive; Wine's WriteFile reports
    // success there with fewer bytes written.
    std::string drive = EnvOr("E2E_FULL_DRIVE", "");
    if (drive.empty()) GTEST_SKIP() << EnvOr("E2E_FULL_DRIVE_SKIP", "E2E_FULL_DRIVE is not set");
    std::string folder = drive + "\\Full";
    RemoveTree(folder);
    Start("big");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    ExpectMessage("Ошибка: Нельзя записать в '" + folder + "\\big.bin'\nВозможно Windows использует файл.",
                  progress, "Установка - Big");
    ExpectMessage(kFailed, progress, "Установка - Big");
    ExpectExit(1);
    RemoveTree(folder);
}

TEST_F(Extraction, ATargetPathThatCannotBeHeldWholeIsNeverWrittenCut) {
    // 245 characters: folder, backslash and "Probe.exe" just fill the 255 characters a
    // target path may have; "Sub\Data File-1.txt" does not fit behind it.
    std::string folder = scratch_ + "\\";
    while (folder.size() < 245) folder += 'p';
    ASSERT_EQ(folder.size(), 245u);
    Start("probe");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    // The message itself is cut to its buffer, which is allowed for a text.
    const std::string prefix = "Ошибка: Нельзя записать в '";
    ExpectMessage(prefix + folder.substr(0, 255 - 27), progress, kCaption);
    ExpectMessage(kFailed, progress, kCaption);
    ExpectExit(1);
    EXPECT_TRUE(ReadFileText(folder + "\\Probe.exe") == ReadFileText(BuiltProbePath()));
    EXPECT_TRUE(ReadFileText(folder + "\\data.bin") == ReadFileText(PackageSourcePath("data.bin")));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\Sub\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int entries = 0;
    do {
        entries += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(entries, 1) << "only Sub\\Deep, no file under a cut name";
}

}  // namespace
