// A package of Cyrillic names and texts, for the Unicode kit where the ANSI code page has no Cyrillic letter and for the ANSI kit where it has them: every text the user sees, read in UTF-16, and every file, byte for byte.
#include <algorithm>

#include "installer_test.h"
#include "ui_texts.h"

namespace {

const char kProduct[] = "Проба";
const char kIntro[] = "Перед установкой программы Проба согласитесь c:";

// The Cyrillic package (tests/packages/cyrillic) as mkinstaller builds it. Under code page
// 1252 the system can convert none of its names or texts: each reaches the screen, the files
// and the launch right only if the installer never passes it through the code page. Its
// earlier installation and the programs folder have Cyrillic names too.
class CyrillicPackage : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        ASSERT_TRUE(appPath_.Delete());
        programs_ = scratch_ + "\\Программы";
        ASSERT_TRUE(MakeFolders(programs_));
        ASSERT_TRUE(programFiles_.Set(programs_));
    }

    void StartCyrillic() { Start(EnvPath("E2E_BUILT_PACKAGES") + "\\cyrillic\\Setup.exe"); }

    // A message box with this text and caption, owned by owner, read in UTF-16; then OK.
    void ExpectRussianMessage(const std::string& text, HWND owner) {
        HWND box = WaitForMessageBox(installer_, Budget());
        ASSERT_NE(box, nullptr) << "no message box for: " << text;
        EXPECT_TRUE(Shows(WideItemText(box, 0xFFFF), text));
        EXPECT_TRUE(Shows(WideWindowText(box), Caption(kProduct)));
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
        PostCommand(box, IDOK);
        EXPECT_TRUE(PollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "message box did not close";
    }

    ScopedMachineValue appPath_{std::string(kAppPaths) + "Проба.exe", ""};
    ScopedMachineValue programFiles_{kCurrentVersion, "ProgramFilesDir"};
    std::string programs_;
};

std::vector<std::wstring> NoticeRows() {
    const std::string notice =
        ReadFileText(EnvPath("E2E_SOURCE") + "\\tests\\packages\\cyrillic\\notice.txt").value_or("");
    std::vector<std::wstring> rows;
    for (size_t start = 0; start < notice.size();) {
        const size_t end = std::min(notice.find('\n', start), notice.size());
        rows.push_back(Wide(notice.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

TEST_F(CyrillicPackage, EveryTextTheUserSeesIsRussianAndEveryFileIsInstalledAndStarted) {
    const std::string target = programs_ + "\\" + kProduct;
    TextRecorder recorder(scratch_ + "\\progress.texts");
    ASSERT_EQ(recorder.Error(), "");
    StartCyrillic();
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(welcome), Caption(kProduct)));
    EXPECT_EQ(ChildTexts(welcome), WelcomeTexts(kRussianUi, kProduct, kIntro));
    const std::vector<std::wstring> rows = NoticeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(WideListRows(GetDlgItem(welcome, IDC_NOTICE_LIST)), rows);
    PostCommand(welcome, IDOK);

    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(folder), Caption(kProduct)));
    EXPECT_EQ(ChildTexts(folder), FolderTexts(kRussianUi, target));
    PostCommand(folder, IDC_BROWSE);
    HWND browser = Await(IsFolderBrowser, "folder browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(HasChildShowing(browser, Filled(kBrowseTitle, kProduct)));
    PostCommand(browser, IDCANCEL);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    EXPECT_TRUE(Shows(WideItemText(folder, IDC_FOLDER_EDIT), target));
    PostCommand(folder, IDOK);
    ExpectExit(0);

    const std::string source = EnvPath("E2E_SOURCE") + "\\tests\\packages\\cyrillic\\files";
    ExpectFilesIn(target, {
                              {"Проба.exe", BuiltProbePath()},
                              {"Данные\\Отчёт за 2026 год.txt", source + "\\Данные\\Отчёт за 2026 год.txt"},
                              {"Данные\\Вложенная папка\\Лист 1.txt", source + "\\Данные\\Вложенная папка\\Лист 1.txt"},
                          });
    EXPECT_EQ(recorder.Records(), (std::vector<std::string>{
                                      TEXT_RECORD_OPENED,
                                      Filled(kWriting, "Проба.exe"),
                                      Filled(kWriting, "Данные\\Отчёт за 2026 год.txt"),
                                      Filled(kWriting, "Данные\\Вложенная папка\\Лист 1.txt"),
                                      TEXT_RECORD_CLOSED,
                                  }));
    // The probe records its path and command line in UTF-8.
    const std::string program = target + "\\Проба.exe";
    EXPECT_TRUE(PollUntil([] { return FileExists("C:\\e2e\\launch.log"); })) << "Проба.exe was not started";
    EXPECT_TRUE(PollUntil([&] {
        return ReadFileText("C:\\e2e\\launch.log") == program + "\t\"" + program + "\"\t1\r\n";
    })) << ReadFileText("C:\\e2e\\launch.log").value_or("");
}

TEST_F(CyrillicPackage, TheReplaceQuestionAndACancelAreRussian) {
    ASSERT_TRUE(appPath_.Set(scratch_ + "\\Прежняя версия\\Проба.exe"));
    StartCyrillic();
    AcceptWelcome();
    HWND replace = Await(IsReplaceDialog, "replace dialog");
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(replace), Caption(kProduct)));
    EXPECT_EQ(ChildTexts(replace), ReplaceTexts(kRussianUi));
    PostCommand(replace, IDNO);
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(Shows(WideItemText(folder, IDC_FOLDER_EDIT), programs_ + "\\" + kProduct));
    PostCommand(folder, IDCANCEL);
    ExpectRussianMessage(kSetupCancelled, folder);
    ExpectExit(0);
    EXPECT_FALSE(FolderExists(scratch_ + "\\Прежняя версия"));
}

// A folder that cannot be made fails in Russian, each message read in UTF-16.
TEST_F(CyrillicPackage, AFolderThatCannotBeMadeFailsInRussian) {
    StartCyrillic();
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Нет такой\\Папка");
    ExpectRussianMessage(kCannotCreateFolder, nullptr);
    ExpectRussianMessage(kSetupFailed, nullptr);
    ExpectExit(1);
    EXPECT_FALSE(FolderExists(scratch_ + "\\Нет такой"));
}

}  // namespace
