// Writing the files behind the progress dialog: exact bytes, what its line names, how a file in the way is replaced, and every way a file can fail.
#include <map>

#include "installer_test.h"
#include "kit.h"

namespace {

class Extraction : public ProbeTest {
protected:
    // Installs the probe package into folder and expects the failure on data.bin, the
    // second file: Probe.exe before it written, the subfolder files after it not.
    void ExpectCannotWriteDataBin(const std::string& folder);
};

const std::string kCaption = Caption("Probe");
using Names = std::vector<std::string>;

// The first count characters of a UTF-8 text: what a buffer of count + 1 bytes keeps of it in
// a single-byte code page such as the installer's.
std::string FirstCharacters(const std::string& utf8, size_t count) {
    size_t end = 0, characters = 0;
    for (; end < utf8.size(); ++end)
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && characters++ == count) break;
    return utf8.substr(0, end);
}

void Extraction::ExpectCannotWriteDataBin(const std::string& folder) {
    Start("probe");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    HWND box = WaitForMessageBox(installer_);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(progress), kCaption);
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_TEXT), Filled(kWriting, "data.bin"));

    // Esc and Enter do not close the progress dialog, not even while a message is up, and
    // only the dialog's own command, the whole of it, starts the extraction: the message's
    // loop hands each of these to the dialog, and a second extraction would stop at data.bin
    // with a second message.
    PostKey(progress, VK_ESCAPE);
    PostKey(progress, VK_RETURN);
    PostCommand(progress, IDCANCEL);
    PostCommand(progress, IDOK);
    for (WORD notification : {WORD(1), WORD(EN_CHANGE), WORD(0xFFFF)})
        PostMessageW(progress, WM_COMMAND, MAKEWPARAM(ID_START_EXTRACTION, notification), 0);
    EXPECT_FALSE(PollUntil([&] { return !IsWindowVisible(progress); }, 300));
    EXPECT_TRUE(StaysAbsent(installer_, [box](HWND w) { return IsMessageBox(w) && w != box; }, 500))
        << "a second extraction started";

    ExpectMessage(Filled(kCannotWrite, folder + "\\", "data.bin"), progress, kCaption);
    EXPECT_TRUE(IsWindowVisible(progress)) << "the failure ends the process with the dialog up";
    ExpectMessage(kSetupFailed, progress, kCaption);
    ExpectExit(1);
    ExpectFilesIn(folder, {{"Probe.exe", BuiltProbePath()}});
    EXPECT_FALSE(FileExists(folder + "\\Sub\\Data File-1.txt"));
    EXPECT_EQ(FolderEntries(folder), (Names{"Probe.exe", "Sub", "data.bin"}))
        << "the new data.bin, written beside the old one, must not be left there";
}

// Every file is named in the progress line, in the list's order, while the dialog is up: the
// probe package's names with their subfolders and a blank, many_files' two hundred.
TEST_F(Extraction, TheProgressLineNamesEveryFileInTheListsOrder) {
    Names many;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        many.push_back(name);
    }
    const struct {
        const char* package;
        const char* product;
        Names files;
        const char* unlaunchable;  // the main program, when it is no program
    } cases[] = {
        {"probe", "Probe", {"Probe.exe", "data.bin", "Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"}, nullptr},
        {"many_files", "Many", many, "f000.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        TextRecorder recorder(scratch_ + "\\" + c.package + ".texts");
        ASSERT_EQ(recorder.Error(), "");
        Start(c.package);
        AcceptWelcome();
        ChooseFolder(scratch_ + "\\" + c.package);
        if (c.unlaunchable) ExpectMessage(Filled(kCannotLaunch, c.unlaunchable), nullptr, Caption(c.product));
        ExpectExit(0);
        Names expected = {TEXT_RECORD_OPENED};
        for (const std::string& file : c.files) expected.push_back(Filled(kWriting, file));
        expected.push_back(TEXT_RECORD_CLOSED);
        EXPECT_EQ(recorder.Records(), expected);
        if (HasFailure()) break;  // the later case would wait for nothing
    }
}

// The file calls of one run in words: each call with its paths (below folder, relative to it),
// a handle named by the path it was opened for, and whether the call failed.
Names FileCalls(const std::vector<RelayCall>& calls, const std::string& folder) {
    const std::string createFile = KitFunction("KERNEL32.CreateFile"), moveFileEx = KitFunction("KERNEL32.MoveFileEx");
    std::map<std::string, std::string> opened;
    Names words;
    for (const RelayCall& call : calls) {
        std::vector<std::string> a = call.arguments;
        for (std::string& argument : a)
            if (argument.compare(0, folder.size() + 1, folder + "\\") == 0) argument.erase(0, folder.size() + 1);
        std::string line = call.function;
        bool failed = call.result == "00000000";
        if (call.function == createFile && !a.empty()) {
            line += " " + a[0];
            failed = call.result == "ffffffff";
            if (!failed) opened[call.result] = a[0];
        } else if (call.function == "KERNEL32.FlushFileBuffers" && a.size() == 1) {
            line += " " + (opened.count(a[0]) ? opened[a[0]] : "handle " + a[0]);
        } else if (call.function == moveFileEx && a.size() == 3) {
            line += " " + a[0] + " -> " + a[1] + " flags " + a[2];
        }
        words.push_back(line + (failed ? " failed" : ""));
    }
    return words;
}

// A file that replaces another is written under a fresh name beside it, flushed and only then
// renamed over it: the rename can reach the disk before the data, and a power cut between
// them would leave an empty file where a good one was. A first install writes each file
// under its own name and never flushes.
TEST_F(Extraction, AReplacementIsFlushedBeforeItsRenameAndAFirstInstallNeverFlushes) {
    const Names files = {"Probe.exe", "data.bin", "Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"};
    for (const bool reinstall : {true, false}) {
        SCOPED_TRACE(reinstall ? "reinstall" : "first install");
        const std::string folder = scratch_ + (reinstall ? "\\Again" : "\\First");
        if (reinstall) {
            ASSERT_TRUE(MakeFolders(folder + "\\Sub\\Deep"));
            for (const std::string& file : files) ASSERT_TRUE(WriteFileText(folder + "\\" + file, "earlier")) << file;
        }
        // Both kits' forms are traced: a call of the other kit's form would be a fault too.
        RelayTrace trace("KERNEL32.CreateFileA;KERNEL32.CreateFileW;KERNEL32.FlushFileBuffers;KERNEL32.MoveFileExA;"
                         "KERNEL32.MoveFileExW");
        ASSERT_EQ(trace.Error(), "");
        Start("probe");
        AcceptWelcome();
        ChooseFolder(folder);
        ExpectExit(0);
        ExpectProbeFilesIn(folder);
        const std::string createFile = KitFunction("KERNEL32.CreateFile");
        Names expected;
        for (const std::string& file : files) {
            if (!reinstall) {
                expected.push_back(createFile + " " + file);
                continue;
            }
            const std::string partial =
                PartialNames(folder + "\\" + file, installer_.Pid()).at(0).substr(folder.size() + 1);
            expected.push_back(createFile + " " + file + " failed");
            expected.push_back(createFile + " " + partial);
            expected.push_back("KERNEL32.FlushFileBuffers " + partial);
            expected.push_back(KitFunction("KERNEL32.MoveFileEx") + " " + partial + " -> " + file + " flags 00000001");
        }
        EXPECT_EQ(FileCalls(trace.Calls(installer_.Pid()), folder), expected);
        if (HasFailure()) break;  // the later case would wait for nothing
    }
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
    EXPECT_EQ(ReadFileText(folder + "\\data.bin"), "locked");
    DeleteFileA((folder + "\\Probe.exe").c_str());
}

TEST_F(Extraction, AListedFileWithoutPayloadStopsTheSetupBeforeAnyFileIsWritten) {
    std::string folder = scratch_ + "\\NoPayload";
    Start("no_payload");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    ExpectSetupFails(Filled(kFileMissing, "missing.txt"), progress, Caption("NoPayload"));
    // The payloads are all looked for before the first is written.
    for (const char* file : {"first.txt", "missing.txt", "third.txt"})
        EXPECT_FALSE(FileExists(folder + "\\" + file)) << file;
}

TEST_F(Extraction, ADamagedPackageIsReportedAndWritesNoFile) {
    // The probe package damaged. Its names are checked as the installer starts, before any
    // window, while the caption is still empty; its payloads in the progress dialog, before
    // the first file is written. For a packed kit the payloads are packed: the flipped byte is
    // in a packed payload, which its checksum (of the intact one) catches before any decoding.
    const struct {
        const char* package;
        bool atStart;
    } cases[] = {
        {"flipped_byte", false},     // one payload byte inverted
        {"payload_outside", false},  // a payload said to reach past the image
        {"flipped_name", true},      // one bit of a file name changed: "data.bin" reads "data.bil"
        {"no_checksums", true},      // no checksum list
        {"checksums_short", true},   // one entry short: no manifest's entry
        {"checksums_long", true},    // one entry too many
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        const std::string folder = scratch_ + "\\" + c.package;
        Start(c.package);
        if (c.atStart) {
            ExpectSetupFails(kSetupDamaged, nullptr, "");
            EXPECT_FALSE(FolderExists(folder));
            continue;
        }
        AcceptWelcome();
        ChooseFolder(folder);
        HWND progress = Await(IsProgressDialog, "progress dialog");
        ASSERT_NE(progress, nullptr);
        ExpectSetupFails(kSetupDamaged, progress, kCaption);
        // Not even the files before the damaged one.
        for (const char* file : {"Probe.exe", "data.bin", "Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"})
            EXPECT_FALSE(FileExists(folder + "\\" + file)) << file;
    }
}

// A packed package whose stream is damaged where no checksum can see it (its checksums are of
// the damaged payloads): only the decoder finds it, while data.bin, the second file, is being
// written. Probe.exe before it stays, as with any failure; nothing of data.bin is left, and a
// data.bin that was there before stays as it was, since a replacement is written beside it.
TEST_F(Extraction, AStreamThatDoesNotDecodeToItsFileIsReportedDamagedAndLeavesNothingOfIt) {
    if (!KitIsPacked()) GTEST_SKIP() << "the " << KitName() << " kit's packages hold no stream to damage";
    const char* packages[] = {
        "stream_cut",  // data.bin's part of the stream without its last byte
        "size_over",   // data.bin's header says one byte more than its part decodes to
        "size_under",  // and one byte less
        "stream_cut_big",  // cut, in a data.bin of 12 MiB: 8 MiB of it written when it is found
    };
    const std::string earlier = "the earlier data.bin";
    for (const char* package : packages) {
        for (const bool over : {false, true}) {
            SCOPED_TRACE(std::string(package) + (over ? ", over an earlier data.bin" : ", first install"));
            const std::string folder = scratch_ + "\\" + package + (over ? "-over" : "-first");
            if (over) {
                ASSERT_TRUE(MakeFolders(folder));
                ASSERT_TRUE(WriteFileText(folder + "\\data.bin", earlier));
            }
            Start(package);
            AcceptWelcome();
            ChooseFolder(folder);
            HWND progress = Await(IsProgressDialog, "progress dialog");
            ASSERT_NE(progress, nullptr);
            ExpectSetupFails(kSetupDamaged, progress, kCaption);
            ExpectFilesIn(folder, {{"Probe.exe", BuiltProbePath()}});
            const Names left = over ? Names{"Probe.exe", "Sub", "data.bin"} : Names{"Probe.exe", "Sub"};
            EXPECT_EQ(FolderEntries(folder), left) << "a part of data.bin was left";
            if (over) {
                EXPECT_TRUE(ReadFileText(folder + "\\data.bin") == earlier) << "the earlier data.bin was changed";
            }
            for (const char* later : {"Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"})
                EXPECT_FALSE(FileExists(folder + "\\" + later)) << later;
            if (HasFailure()) return;  // the later cases would wait for nothing
        }
    }
}

TEST_F(Extraction, AFullDiskFailsAndKeepsAnEarlierFileWhole) {
    // A small tmpfs the run script mounts as a Wine drive; Wine's WriteFile reports
    // success there with fewer bytes written.
    std::string drive = EnvOr("E2E_FULL_DRIVE", "");
    if (drive.empty()) GTEST_SKIP() << EnvOr("E2E_FULL_DRIVE_SKIP", "E2E_FULL_DRIVE is not set");
    const std::string folder = drive + "\\Full";
    // The earlier big.bin leaves room for part of the new one, not for all of it.
    const std::string earlier = std::string(64 * 1024, 'e') + "the end of the earlier big.bin";
    const struct {
        const char* name;
        bool reinstall;
    } cases[] = {{"reinstall over an earlier big.bin", true}, {"first install", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder);
        if (c.reinstall) {
            ASSERT_TRUE(MakeFolders(folder));
            ASSERT_TRUE(WriteFileText(folder + "\\big.bin", earlier));
        }
        ExpectWriteFails("big", folder, "big.bin", Caption("Big"));
        if (c.reinstall) {
            EXPECT_TRUE(ReadFileText(folder + "\\big.bin") == earlier) << "the earlier big.bin was changed";
            EXPECT_EQ(FolderEntries(folder), Names{"big.bin"});
        } else {
            ASSERT_TRUE(FolderExists(folder));
            EXPECT_EQ(FolderEntries(folder), Names{}) << "a part of big.bin was left";
        }
        if (HasFailure()) break;  // the later cases would wait for nothing
    }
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
    const std::string message = Filled(kCannotWrite, folder + "\\", "Sub\\Data File-1.txt");
    ExpectSetupFails(FirstCharacters(message, 255), progress, kCaption);
    ExpectFilesIn(folder, {{"Probe.exe", BuiltProbePath()}, {"data.bin", PackageSourcePath("data.bin")}});
    EXPECT_EQ(FolderEntries(folder), (Names{"Probe.exe", "Sub", "data.bin"}));
    EXPECT_EQ(FolderEntries(folder + "\\Sub"), Names{"Deep"}) << "no file under a cut name";
}

}  // namespace
