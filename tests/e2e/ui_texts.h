// What a user of each language the installer speaks sees in its dialogs, and the check that a window shows a text, compared in UTF-16.
#ifndef TESTS_E2E_UI_TEXTS_H
#define TESTS_E2E_UI_TEXTS_H

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver.h"

// A language's texts: the kit's messages (messages.h), the labels and buttons of the kit's
// dialogs (resources/setup.rc, setup-en.rc) and the buttons of the welcome dialog mkinstaller
// writes. In UTF-8.
struct UiLanguage {
    const char* code;
    const char *setup, *welcome, *browseTitle, *writing, *setupCancelled, *setupFailed, *cannotCreateFolder;
    const char *welcomeYes, *welcomeNo;
    const char *replaceQuestion, *replaceYes, *replaceNo;
    const char *folderPrompt, *folderOk, *folderCancel;
};
extern const UiLanguage kRussianUi, kEnglishUi;

// The labelled children of each dialog as ChildTexts reads them, in the order of its template:
// the welcome dialog with the product name in its greeting and the intro line, the replace
// question, the folder dialog with folder in its field.
std::vector<ChildText> WelcomeTexts(const UiLanguage& language, const std::string& product, const std::string& intro);
std::vector<ChildText> ReplaceTexts(const UiLanguage& language);
std::vector<ChildText> FolderTexts(const UiLanguage& language, const std::string& folder);

// Whether a window showed expected (UTF-8) exactly, compared as UTF-16; both named in UTF-8
// when not.
::testing::AssertionResult Shows(const std::optional<std::wstring>& shown, const std::string& expected);
// Whether one of window's children shows expected.
::testing::AssertionResult HasChildShowing(HWND window, const std::string& expected);

// GoogleTest names a child's text in UTF-8.
void PrintTo(const ChildText& child, std::ostream* out);

#endif
