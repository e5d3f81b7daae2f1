// Settling the install folder: the replace question, the folder dialog, the browser, folder creation.
#include "installer_test.h"
#include "kit.h"
#include "rules.h"

#include <shlobj.h>

namespace {

class InstallFolder : public ProbeTest {};

const std::string kCaption = Caption("Probe");

TEST_F(InstallFolder, ReplaceDaKeepsTheFoundFolderAndSkipsTheFolderDialog) {
    std::string previous = scratch_ + "\\Earlier";
    ASSERT_TRUE(appPath_.Set(previous + "\\Probe.exe"));
    Start("probe");
    AcceptWelcome();
    HWND replace = Await(IsReplaceDialog, "replace dialog");
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(WindowText(replace), kCaption);

    // Esc, Enter, and the commands they stand for leave the question open.
    PostKey(replace, VK_ESCAPE);
    PostKey(replace, VK_RETURN);
    PostCommand(replace, IDCANCEL);
    PostCommand(replace, IDOK);
    EXPECT_TRUE(StaysAbsent(
        installer_, [](HWND w) { return IsFolderDialog(w) || IsMessageBox(w) || IsProgressDialog(w); },
        500));
    ASSERT_TRUE(IsWindowVisible(replace));

    PostCommand(replace, IDYES);
    EXPECT_TRUE(StaysAbsent(installer_, IsFolderDialog, 300));
    ExpectExit(0);
    ExpectProbeFilesIn(previous);
}

TEST_F(InstallFolder, ReplaceNetProposesTheDefaultFolderAndFolderNetCancels) {
    ASSERT_TRUE(appPath_.Set(scratch_ + "\\Earlier\\Probe.exe"));
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    Start("probe");
    AcceptWelcome();
    HWND replace = Await(IsReplaceDialog, "replace dialog");
    ASSERT_NE(replace, nullptr);
    PostCommand(replace, IDNO);
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(WindowText(folder), kCaption);
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), scratch_ + "\\Programs\\Probe");
    PostCommand(folder, IDCANCEL);
    ExpectMessage(kSetupCancelled, folder, kCaption);
    ExpectExit(0);
    EXPECT_FALSE(FolderExists(scratch_ + "\\Earlier"));
}

TEST_F(InstallFolder, WithoutProgramFilesDirTheFallbackIsProposedAndEscCancels) {
    ASSERT_TRUE(programFiles_.Delete());
    Start("probe");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), "c:\\Program Files\\Probe");
    PostKey(folder, VK_ESCAPE);
    ExpectMessage(kSetupCancelled, folder, kCaption);
    ExpectExit(0);
}

TEST_F(InstallFolder, AnEditedFolderIsCreatedWithTheSubfoldersInOrder) {
    Start("probe");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Edited");
    ExpectExit(0);
    ExpectProbeFilesIn(scratch_ + "\\Edited");
}

TEST_F(InstallFolder, TwoMissingLevelsCannotBeCreated) {
    Start("probe");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Missing\\Level");
    ExpectSetupFails(kCannotCreateFolder, nullptr, kCaption);
    EXPECT_FALSE(FolderExists(scratch_ + "\\Missing"));
}

TEST_F(InstallFolder, ReinstallReplacesListedFilesAndKeepsTheRest) {
    std::string target = scratch_ + "\\Again";
    // An earlier installation, every listed file of it different from the new one and one
    // longer, so a file left as it was or a write that kept an old tail shows. It is made
    // here rather than by a first run, whose Probe.exe may still be running.
    ASSERT_TRUE(MakeFolders(target + "\\Sub\\Deep"));
    ASSERT_TRUE(WriteFileText(target + "\\Probe.exe", "an earlier Probe.exe"));
    ASSERT_TRUE(WriteFileText(target + "\\data.bin", std::string(64 * 1024, 'd')));
    ASSERT_TRUE(WriteFileText(target + "\\Sub\\Data File-1.txt", "earlier"));
    ASSERT_TRUE(WriteFileText(target + "\\Sub\\Deep\\note.txt", "earlier"));
    ASSERT_TRUE(WriteFileText(target + "\\mine.txt", "the user's own"));
    ASSERT_TRUE(WriteFileText(target + "\\Sub\\Deep\\mine too.txt", "the user's own too"));
    // Files of the user's under names a temporary file could have had, and what a reinstall
    // cut off while writing left: the installer never writes into a name that is there.
    const std::pair<std::string, std::string> beside[] = {
        {"Probe.exe~new", std::string(96 * 1024, 'p')},
        {"Sub\\Data File-1.txt~new", "a longer cut-off version"},
        {"data.bin~new", "the user's own, under a name like a temporary one"},
    };
    for (const auto& [name, bytes] : beside) ASSERT_TRUE(WriteFileText(target + "\\" + name, bytes)) << name;

    Start("probe");
    AcceptWelcome();
    ChooseFolder(target);
    EXPECT_TRUE(StaysAbsent(installer_, IsMessageBox, 300));
    ExpectExit(0);
    ExpectProbeFilesIn(target);
    EXPECT_EQ(ReadFileText(target + "\\mine.txt"), "the user's own");
    EXPECT_EQ(ReadFileText(target + "\\Sub\\Deep\\mine too.txt"), "the user's own too");
    for (const auto& [name, bytes] : beside) EXPECT_EQ(ReadFileText(target + "\\" + name), bytes) << name;
    // Nothing else: no file the new versions were written under first.
    using Names = std::vector<std::string>;
    EXPECT_EQ(FolderEntries(target), (Names{"Probe.exe", "Probe.exe~new", "Sub", "data.bin", "data.bin~new", "mine.txt"}));
    EXPECT_EQ(FolderEntries(target + "\\Sub"), (Names{"Data File-1.txt", "Data File-1.txt~new", "Deep"}));
    EXPECT_EQ(FolderEntries(target + "\\Sub\\Deep"), (Names{"mine too.txt", "note.txt"}));
}

// A folder users can write, an installer running elevated: whatever is planted under the
// name of the temporary file, a file, a folder or a link to a file elsewhere, is passed over
// and stays as it was. Once every name is taken the file cannot be written, and the old one
// stays too.
TEST_F(InstallFolder, NamesPlantedWhereTheTemporaryFileGoesAreNeverWrittenThrough) {
    for (const bool allTaken : {false, true}) {
        SCOPED_TRACE(allTaken ? "every name taken" : "all but the last name taken");
        const std::string target = scratch_ + (allTaken ? "\\AllTaken" : "\\Planted");
        const std::string victim = scratch_ + (allTaken ? "\\victim all.txt" : "\\victim.txt");
        ASSERT_TRUE(MakeFolders(target));
        ASSERT_TRUE(WriteFileText(target + "\\data.bin", "the earlier data.bin"));
        ASSERT_TRUE(WriteFileText(victim, "a file the user cannot write"));
        Start("probe");
        AcceptWelcome();
        HWND folder = Await(IsFolderDialog, "folder dialog");
        ASSERT_NE(folder, nullptr);
        // The names depend on the process: planted now that it runs.
        const std::vector<std::string> names = PartialNames(target + "\\data.bin", installer_.Pid());
        ASSERT_EQ(names.size(), size_t(kPartialTries));
        const size_t planted = allTaken ? names.size() : names.size() - 1;
        for (size_t i = 0; i < planted; ++i) {
            if (i % 3 == 0) ASSERT_TRUE(WriteFileText(names[i], "planted " + std::to_string(i))) << names[i];
            else if (i % 3 == 1) ASSERT_TRUE(MakeFolders(names[i])) << names[i];
            else ASSERT_TRUE(MakeUnixLink(names[i], victim)) << names[i];
        }
        SetItemText(folder, IDC_FOLDER_EDIT, target);
        PostCommand(folder, IDOK);
        if (allTaken) {
            HWND progress = Await(IsProgressDialog, "progress dialog");
            ASSERT_NE(progress, nullptr);
            ExpectSetupFails(Filled(kCannotWrite, target + "\\", "data.bin"), progress, Caption("Probe"));
            EXPECT_EQ(ReadFileText(target + "\\data.bin"), "the earlier data.bin");
        } else {
            ExpectExit(0);
            ExpectProbeFilesIn(target);
        }
        EXPECT_EQ(ReadFileText(victim), "a file the user cannot write");
        for (size_t i = 0; i < planted; ++i) {
            if (i % 3 == 0) EXPECT_EQ(ReadFileText(names[i]), "planted " + std::to_string(i)) << names[i];
            else if (i % 3 == 1) EXPECT_TRUE(FolderExists(names[i])) << names[i];
            else EXPECT_EQ(ReadFileText(names[i]), "a file the user cannot write") << names[i];
        }
        // The untaken name was used and renamed away.
        if (!allTaken) {
            EXPECT_FALSE(FileExists(names.back())) << names.back();
        }
    }
}

// A link planted as the install folder or one of its subfolders would send every file where
// it points; the setup fails as for a folder that cannot be made, and writes nothing there.
TEST_F(InstallFolder, AnInstallFolderOrSubfolderThatIsALinkIsRefused) {
    const std::string elsewhere = scratch_ + "\\Elsewhere";
    ASSERT_TRUE(MakeFolders(elsewhere));
    const std::string linkedFolder = scratch_ + "\\Linked";
    ASSERT_TRUE(MakeUnixLink(linkedFolder, elsewhere));
    const std::string withLinkedSub = scratch_ + "\\WithLinkedSub";
    ASSERT_TRUE(MakeFolders(withLinkedSub));
    ASSERT_TRUE(MakeUnixLink(withLinkedSub + "\\Sub", elsewhere));
    for (const std::string& folder : {linkedFolder, withLinkedSub}) {
        SCOPED_TRACE(folder);
        Start("probe");
        AcceptWelcome();
        ChooseFolder(folder);
        ExpectSetupFails(kCannotCreateFolder, nullptr, Caption("Probe"));
        EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{});
        EXPECT_FALSE(FileExists(withLinkedSub + "\\Probe.exe"));
    }
}

// A subfolder that does not fit behind the install folder in its 512 bytes is passed over:
// under the name it would be cut to it is another folder. The system makes no folder through
// the ANSI functions whose path is longer than 260 characters, and a cut one has 511, so the
// folders made cannot show it; what the installer asks for does: the trace of its
// CreateDirectoryA or CreateDirectoryW calls. No file can be listed in such a subfolder: a
// file entry holds 127 characters.
TEST_F(InstallFolder, ASubfolderThatDoesNotFitBehindTheInstallFolderIsPassedOverNeverCut) {
    // 240 characters: with its backslash and the 285 of long_subfolder's second subfolder
    // more than 511; Probe.exe behind it within the 255 of a target path.
    std::string folder = scratch_ + "\\";
    while (folder.size() < 240) folder += 'p';
    RelayTrace trace("KERNEL32.CreateDirectoryA;KERNEL32.CreateDirectoryW");
    ASSERT_EQ(trace.Error(), "");
    Start("long_subfolder");
    AcceptWelcome();
    ChooseFolder(folder);
    ExpectExit(0);
    ExpectFilesIn(folder, {{"Probe.exe", BuiltProbePath()}, {"data.bin", PackageSourcePath("data.bin")}});
    using Names = std::vector<std::string>;
    EXPECT_EQ(FolderEntries(folder), (Names{"Probe.exe", "Sub", "data.bin"}));
    EXPECT_EQ(FolderEntries(folder + "\\Sub"), Names{});
    Names asked;
    for (const RelayCall& call : trace.Calls(installer_.Pid()))
        asked.push_back(call.function + (call.arguments.empty() ? "" : " " + call.arguments[0]));
    const std::string createDirectory = KitFunction("KERNEL32.CreateDirectory");
    EXPECT_EQ(asked, (Names{createDirectory + " " + folder + "\\", createDirectory + " " + folder + "\\Sub"}));
}

// The system refuses to overwrite a hidden or system file with a normal one: such a file in
// the way stops the setup at that file, and stays as it was, attributes and all.
TEST_F(InstallFolder, AHiddenOrSystemFileInTheWayIsNotWrittenAndStaysAsItWas) {
    for (DWORD attribute : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_SYSTEM)}) {
        SCOPED_TRACE(attribute == FILE_ATTRIBUTE_HIDDEN ? "hidden" : "system");
        const std::string target = scratch_ + (attribute == FILE_ATTRIBUTE_HIDDEN ? "\\Hidden" : "\\System");
        ASSERT_TRUE(MakeFolders(target));
        ASSERT_TRUE(WriteFileText(target + "\\data.bin", "kept as it was"));
        ASSERT_TRUE(SetFileAttributesA((target + "\\data.bin").c_str(), attribute));
        ExpectWriteFails("probe", target, "data.bin", Caption("Probe"));
        EXPECT_EQ(ReadFileText(target + "\\data.bin"), "kept as it was");
        EXPECT_EQ(GetFileAttributesA((target + "\\data.bin").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  attribute);
        // The file before it is written; nothing of the new data.bin is left anywhere.
        ExpectFilesIn(target, {{"Probe.exe", BuiltProbePath()}});
        EXPECT_EQ(FolderEntries(target), (std::vector<std::string>{"Probe.exe", "Sub", "data.bin"}));
        ASSERT_TRUE(SetFileAttributesA((target + "\\data.bin").c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

std::string DesktopFolder() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
    return Utf8(path);
}

// Opens the browser from the folder dialog; 0 if it did not come up.
HWND OpenBrowser(const Installer& installer, HWND folder) {
    PostCommand(folder, IDC_BROWSE);
    return WaitForWindow(installer, IsFolderBrowser);
}

// Asks an open browser to select the item of the shell's namespace with this parsing name;
// false when the request could not be made. The browser reads the name in its own process,
// so it is written into the installer's memory. (A dialog's answer to the request is not
// its result, so whether the item is selected has to be seen in the browser.)
bool SelectInBrowser(const Installer& installer, HWND browser, const std::string& name) {
    void* remote = VirtualAllocEx(installer.Handle(), nullptr, name.size() + 1,
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr) return false;
    DWORD_PTR ignored = 0;
    bool sent = WriteProcessMemory(installer.Handle(), remote, name.c_str(), name.size() + 1, nullptr) &&
                SendMessageTimeoutA(browser, BFFM_SETSELECTIONA, TRUE, (LPARAM)remote, SMTO_NORMAL,
                                    kWaitMs, &ignored);
    VirtualFreeEx(installer.Handle(), remote, 0, MEM_RELEASE);
    return sent;
}

const char kMyComputer[] = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

TEST_F(InstallFolder, BrowserWithoutAChoiceChangesNothingAndAnEditAfterAChoiceWins) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    Start("probe");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    const std::string proposal = scratch_ + "\\Programs\\Probe";

    HWND browser = OpenBrowser(installer_, folder);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(FindChildWithText(browser, Filled(kBrowseTitle, "Probe")), nullptr);
    PostCommand(browser, IDCANCEL);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), proposal);

    // An item without a file-system path is no choice either. The browser disables its OK
    // button for one, so OK is posted to it directly: it then returns the item, for which
    // SHGetPathFromIDListA fails and leaves an empty path, which Да would install into.
    browser = OpenBrowser(installer_, folder);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(SelectInBrowser(installer_, browser, kMyComputer));
    ASSERT_FALSE(IsWindowEnabled(GetDlgItem(browser, IDOK))) << "My Computer is not selected";
    PostCommand(browser, IDOK);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    EXPECT_EQ(ItemText(folder, 101), proposal);

    browser = OpenBrowser(installer_, folder);
    ASSERT_NE(browser, nullptr);
    PostCommand(browser, IDOK);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), DesktopFolder());

    SetItemText(folder, IDC_FOLDER_EDIT, scratch_ + "\\AfterBrowsing");
    PostCommand(folder, IDOK);
    ExpectExit(0);
    ExpectProbeFilesIn(scratch_ + "\\AfterBrowsing");
}

TEST_F(InstallFolder, ABrowsedFolderTakesTheFilesWithoutAProductSubfolder) {
    const std::string picked = scratch_ + "\\Picked";
    ASSERT_TRUE(MakeFolders(picked));
    Start("probe");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    HWND browser = OpenBrowser(installer_, folder);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(SelectInBrowser(installer_, browser, picked));
    PostCommand(browser, IDOK);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), picked);
    PostCommand(folder, IDOK);
    ExpectExit(0);
    ExpectProbeFilesIn(picked);
    EXPECT_FALSE(FolderExists(picked + "\\Probe"));
}

}  // namespace
