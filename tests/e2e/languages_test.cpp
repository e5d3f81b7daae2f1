// A package in Russian and English (Languages = ru, en): the installer speaks its user's language, English to anyone else, and installs the same files in each.
#include <algorithm>

#include "installer_test.h"
#include "ui_texts.h"

namespace {

// The package's own texts in one language (tests/packages/languages.ini and its notices).
struct PackageTexts {
    std::string product, intro, notice;
};

// The language the installer shows under each locale of the sessions: the UI language's own
// where the package has it, English where it has not (German).
const struct {
    const char* locale;
    const UiLanguage* ui;
    PackageTexts package;
} kShown[] = {
    {"ru_RU.UTF-8", &kRussianUi, {"Проба", "Перед установкой программы Проба согласитесь c:", "notice_ru.txt"}},
    {"en_US.UTF-8", &kEnglishUi, {"Probe", "Please read this before you install Probe:", "notice_en.txt"}},
    {"de_DE.UTF-8", &kEnglishUi, {"Probe", "Please read this before you install Probe:", "notice_en.txt"}},
};

class Languages : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        const std::string locale = EnvOr("E2E_LOCALE", "");
        for (const auto& shown : kShown)
            if (locale == shown.locale) ui_ = shown.ui, texts_ = shown.package;
        ASSERT_NE(ui_, nullptr) << "no language is expected under " << locale;
        caption_ = Caption(texts_.product, ui_->setup);
    }

    // A message box with this text, owned by owner and titled in the language, read in UTF-16;
    // then OK.
    void ExpectMessageShown(const std::string& text, HWND owner) {
        HWND box = WaitForMessageBox(installer_, Budget());
        ASSERT_NE(box, nullptr) << "no message box for: " << text;
        EXPECT_TRUE(Shows(WideItemText(box, 0xFFFF), text));
        EXPECT_TRUE(Shows(WideWindowText(box), caption_));
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
        PostCommand(box, IDOK);
        EXPECT_TRUE(PollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "message box did not close";
    }

    const UiLanguage* ui_ = nullptr;
    PackageTexts texts_;
    std::string caption_;
};

std::vector<std::wstring> RowsOf(const std::string& notice) {
    const std::string text = ReadFileText(EnvPath("E2E_SOURCE") + "\\tests\\packages\\notices\\" + notice).value_or("");
    std::vector<std::wstring> rows;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        rows.push_back(Wide(text.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

TEST_F(Languages, TheWelcomeDialogAndItsCancelAreInTheUsersLanguage) {
    Start("languages");
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(welcome), caption_));
    EXPECT_EQ(ChildTexts(welcome), WelcomeTexts(*ui_, texts_.product, texts_.intro));
    const std::vector<std::wstring> rows = RowsOf(texts_.notice);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(WideListRows(GetDlgItem(welcome, IDC_NOTICE_LIST)), rows);
    PostCommand(welcome, IDCANCEL);
    ExpectMessageShown(ui_->setupCancelled, welcome);
    ExpectExit(0);
}

// The folder dialog, its browser and the progress line in the language, the proposal under
// the product's name in it; every file installed.
TEST_F(Languages, TheFolderDialogAndTheProgressLineAreInTheUsersLanguageAndEveryFileIsInstalled) {
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    const std::string target = scratch_ + "\\Programs\\" + texts_.product;
    TextRecorder recorder(scratch_ + "\\progress.texts");
    ASSERT_EQ(recorder.Error(), "");
    Start("languages");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(folder), caption_));
    EXPECT_EQ(ChildTexts(folder), FolderTexts(*ui_, target));
    PostCommand(folder, IDC_BROWSE);
    HWND browser = Await(IsFolderBrowser, "folder browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(HasChildShowing(browser, Filled(ui_->browseTitle, texts_.product)));
    PostCommand(browser, IDCANCEL);
    ASSERT_TRUE(WaitGone(installer_, IsFolderBrowser));
    PostCommand(folder, IDOK);
    ExpectExit(0);
    ExpectProbeFilesIn(target);
    std::vector<std::string> expected = {TEXT_RECORD_OPENED};
    for (const char* file : {"Probe.exe", "data.bin", "Sub\\Data File-1.txt", "Sub\\Deep\\note.txt"})
        expected.push_back(Filled(ui_->writing, file));
    expected.push_back(TEXT_RECORD_CLOSED);
    EXPECT_EQ(recorder.Records(), expected);
}

// The replace question, and a failure's two messages, in the language.
TEST_F(Languages, TheReplaceQuestionAndAFailureAreInTheUsersLanguage) {
    ASSERT_TRUE(appPath_.Set(scratch_ + "\\Earlier\\Probe.exe"));
    Start("languages");
    AcceptWelcome();
    HWND replace = Await(IsReplaceDialog, "replace dialog");
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(Shows(WideWindowText(replace), caption_));
    EXPECT_EQ(ChildTexts(replace), ReplaceTexts(*ui_));
    PostCommand(replace, IDNO);
    ChooseFolder(scratch_ + "\\Missing\\Level");
    ExpectMessageShown(ui_->cannotCreateFolder, nullptr);
    ExpectMessageShown(ui_->setupFailed, nullptr);
    ExpectExit(1);
    EXPECT_FALSE(FolderExists(scratch_ + "\\Missing"));
    EXPECT_FALSE(FolderExists(scratch_ + "\\Earlier"));
}

}  // namespace
