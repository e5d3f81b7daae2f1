// The welcome dialog: caption, greeting, the notice rows, and its Да, Нет and Esc.
#include "installer_test.h"

namespace {

class WelcomeDialog : public InstallerTest {};

std::vector<std::string> NoticeRows(const std::string& text) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end == start) break;
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

TEST_F(WelcomeDialog, ShowsCaptionGreetingAndEveryNoticeRowThenDaGoesOn) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Orvanta.exe", "");
    ASSERT_TRUE(appPath.Delete());
    Start(SampleSetupPath());
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(WindowText(welcome), Caption("Orvanta"));
    EXPECT_EQ(ItemText(welcome, IDC_WELCOME_TEXT), Filled(kWelcome, "Orvanta"));
    std::string notice = ReadFileText(EnvPath("E2E_SAMPLE_NOTICE")).value_or("");
    std::vector<std::string> expected = NoticeRows(notice);
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(ListRows(GetDlgItem(welcome, IDC_NOTICE_LIST)), expected);

    // Selecting rows, even with a double click, changes nothing.
    HWND list = GetDlgItem(welcome, IDC_NOTICE_LIST);
    SendMessageW(list, LB_SETSEL, TRUE, -1);
    PostMessageW(welcome, WM_COMMAND, MAKEWPARAM(IDC_NOTICE_LIST, LBN_SELCHANGE), (LPARAM)list);
    PostMessageW(welcome, WM_COMMAND, MAKEWPARAM(IDC_NOTICE_LIST, LBN_DBLCLK), (LPARAM)list);
    EXPECT_TRUE(StaysAbsent(installer_, IsFolderDialog, 400));
    EXPECT_TRUE(IsWindowVisible(welcome));

    PostCommand(welcome, IDOK);
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(IsWindow(welcome) && IsWindowVisible(welcome));
}

struct NoticeCase {
    const char* package;
    std::string caption;
    std::vector<std::string> rows;
};

TEST_F(WelcomeDialog, NoticeRowsEndAtTheFirstEmptyLineAndNeNetCancels) {
    const NoticeCase cases[] = {
        {"notice_gap", Caption("Gap"), {"first row", "second row"}},
        {"notice_leading", Caption("Leading"), {}},
        {"notice_nofinal", Caption("NoFinal"), {"row one", "row two", "last row"}},
        {"notice_none", Caption("NoNotice"), {}},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.package);
        Start(c.package);
        HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(ListRows(GetDlgItem(welcome, IDC_NOTICE_LIST)), c.rows);
        PostCommand(welcome, IDCANCEL);
        ExpectMessage(kSetupCancelled, welcome, c.caption);
        ExpectExit(0);
    }
}

// A label takes "&" for the mark of the next letter's mnemonic and "&&" for an "&": the greeting
// (the stub fills in the product name) and the intro (the builder writes it) hold each one
// doubled, so the dialog shows "R&D" as typed. A caption shows its text as it is.
TEST_F(WelcomeDialog, AnAmpersandOfTheProductNameShowsAsTyped) {
    Start("ampersand");
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(ItemText(welcome, IDC_WELCOME_TEXT), Filled(kWelcome, "R&&D"));
    EXPECT_NE(FindChildWithText(welcome, "Перед установкой программы R&&D согласитесь c:"), nullptr);
    EXPECT_EQ(WindowText(welcome), Caption("R&D"));
    PostCommand(welcome, IDCANCEL);
    ExpectMessage(kSetupCancelled, welcome, Caption("R&D"));
    ExpectExit(0);
}

TEST_F(WelcomeDialog, EscCancelsTheSetup) {
    Start(SampleSetupPath());
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    PostKey(welcome, VK_ESCAPE);
    ExpectMessage(kSetupCancelled, welcome, Caption("Orvanta"));
    ExpectExit(0);
}

TEST_F(WelcomeDialog, AnEmptyNoticeStillLetsTheSetupGoOn) {
    Start("notice_none");
    AcceptWelcome();
    EXPECT_NE(Await(IsFolderDialog, "folder dialog"), nullptr);
}

}  // namespace
