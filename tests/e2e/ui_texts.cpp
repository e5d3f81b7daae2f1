// What a user of each language the installer speaks sees in its dialogs.
#include "ui_texts.h"

#include "ids.h"
#include "messages.h"

// Holds what the installer's dialogs should say in Russian and English, and checks windows against
// it. The builders turn a language's UTF-8 strings into lists of control id, window class and
// UTF-16 text; the two assertions widen the expected text to compare it and convert what was shown
// back to UTF-8 for the failure message. Initializers are positional: two swapped strings still
// compile and silently change what is expected.
const UiLanguage kRussianUi = {
    "ru", kSetup, kWelcome, kBrowseTitle, kWriting, kSetupCancelled, kSetupFailed, kCannotCreateFolder,
    "Да", "Нет",
    "На этом компьютере уже есть версия данной программы. Хотите заменить старые файлы на новые?", "Да", "Нет",
    "Выберите папку для установки туда программы:", "Да", "Нет",
};

// The folder dialog has OK and Cancel here but Да and Нет in Russian, so each dialog keeps its own
// pair of button fields.
const UiLanguage kEnglishUi = {
    "en", english::kSetup, english::kWelcome, english::kBrowseTitle, english::kWriting, english::kSetupCancelled,
    english::kSetupFailed, english::kCannotCreateFolder,
    "Yes", "No",
    "A version of this program is already on this computer. Do you want to replace the old files with the new ones?",
    "Yes", "No",
    "Choose the folder to install the program into:", "OK", "Cancel",
};

std::vector<ChildText> WelcomeTexts(const UiLanguage& l, const std::string& product, const std::string& intro) {
    return {
        {IDOK, L"Button", Wide(l.welcomeYes)},
        {IDCANCEL, L"Button", Wide(l.welcomeNo)},
        {IDC_WELCOME_TEXT, L"Static", Wide(Filled(l.welcome, product))},
        {-1, L"Static", Wide(intro)},
    };
}

std::vector<ChildText> ReplaceTexts(const UiLanguage& l) {
    return {
        {IDYES, L"Button", Wide(l.replaceYes)},
        {IDNO, L"Button", Wide(l.replaceNo)},
        {-1, L"Static", Wide(l.replaceQuestion)},
    };
}

std::vector<ChildText> FolderTexts(const UiLanguage& l, const std::string& folder) {
    // The browse button's dots are the same in both languages, so they are not a UiLanguage field.
    return {
        {IDOK, L"Button", Wide(l.folderOk)},
        {IDCANCEL, L"Button", Wide(l.folderCancel)},
        {IDC_FOLDER_EDIT, L"Edit", Wide(folder)},
        {-1, L"Static", Wide(l.folderPrompt)},
        {IDC_BROWSE, L"Button", L"..."},
    };
}

::testing::AssertionResult Shows(const std::optional<std::wstring>& shown, const std::string& expected) {
    // An absent text fails even when expected is empty: "nothing" and "" are different results.
    if (shown && *shown == Wide(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << (shown ? "\"" + Utf8(*shown) + "\"" : std::string("nothing"))
                                         << ", not \"" << expected << "\"";
}

::testing::AssertionResult HasChildShowing(HWND window, const std::string& expected) {
    // Gathers the texts passed over, used only if no child matches in full.
    std::string all;
    for (const ChildText& child : ChildTexts(window)) {
        if (child.text == Wide(expected)) return ::testing::AssertionSuccess();
        all += " \"" + Utf8(child.text) + "\"";
    }
    return ::testing::AssertionFailure() << "no child shows \"" << expected << "\"; they show" << all;
}

// GoogleTest finds this by argument-dependent lookup, so the name and parameter types must stay.
void PrintTo(const ChildText& child, std::ostream* out) {
    *out << "{" << child.id << ", " << Utf8(child.className) << ", \"" << Utf8(child.text) << "\"}";
}
