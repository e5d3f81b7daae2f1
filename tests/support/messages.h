// The stub's and the uninstaller's message texts as their user reads them (UTF-8), the one table every test on either side names them from; unit.setup_image holds it to the kit's compiled string tables.
#ifndef TESTS_SUPPORT_MESSAGES_H
#define TESTS_SUPPORT_MESSAGES_H

#include <string>

#include "ids.h"

// The string table of resources/setup.rc.
inline constexpr char kSetup[] = "Установка";
inline constexpr char kWelcome[] = "Добро пожаловать в %s!";
inline constexpr char kBrowseTitle[] = "Выберите папку для установки туда %s...";
inline constexpr char kWriting[] = "Запись: %s ...";
inline constexpr char kSetupFailed[] = "Установка не состоялась!";
inline constexpr char kSetupCancelled[] = "Установка была отменена!";
inline constexpr char kSetupDamaged[] = "Ошибка: Setup.exe поврежден";
inline constexpr char kCannotCreateFolder[] = "Ошибка: Нельзя создать папку назначения";
inline constexpr char kCannotWrite[] = "Ошибка: Нельзя записать в '%s%s'\nВозможно Windows использует файл.";
inline constexpr char kFileMissing[] = "Ошибка: Нет '%s'\nВозможно поврежден Setup.exe.";
inline constexpr char kCannotLaunch[] = "Внимание: Нельзя запустить '%s'\nПожалуйста произведите запуск вручную!";
inline constexpr char kUnclosedQuote[] = "Ошибка: В командной строке не закрыта кавычка";
inline constexpr char kCannotRegister[] = "Ошибка: Нельзя записать сведения об установке в реестр Windows";

struct StubMessage {
    unsigned id;
    const char* text;
};
// Every entry of that string table, in the order of its ids.
inline constexpr StubMessage kStubMessages[] = {
    {IDS_SETUP, kSetup},
    {IDS_WELCOME, kWelcome},
    {IDS_BROWSE_TITLE, kBrowseTitle},
    {IDS_WRITING, kWriting},
    {IDS_SETUP_FAILED, kSetupFailed},
    {IDS_SETUP_CANCELLED, kSetupCancelled},
    {IDS_SETUP_DAMAGED, kSetupDamaged},
    {IDS_CANNOT_CREATE_FOLDER, kCannotCreateFolder},
    {IDS_CANNOT_WRITE, kCannotWrite},
    {IDS_FILE_MISSING, kFileMissing},
    {IDS_CANNOT_LAUNCH, kCannotLaunch},
    {IDS_UNCLOSED_QUOTE, kUnclosedQuote},
    {IDS_CANNOT_REGISTER, kCannotRegister},
};

// The string table of resources/setup-en.rc: the same messages in English, which a package
// that lists en shows a user of that language.
namespace english {
inline constexpr char kSetup[] = "Setup";
inline constexpr char kWelcome[] = "Welcome to %s!";
inline constexpr char kBrowseTitle[] = "Choose the folder to install %s into...";
inline constexpr char kWriting[] = "Writing: %s ...";
inline constexpr char kSetupFailed[] = "Setup did not complete!";
inline constexpr char kSetupCancelled[] = "Setup was cancelled!";
inline constexpr char kSetupDamaged[] = "Error: Setup.exe is damaged";
inline constexpr char kCannotCreateFolder[] = "Error: The destination folder cannot be created";
inline constexpr char kCannotWrite[] = "Error: Cannot write to '%s%s'\nWindows may be using the file.";
inline constexpr char kFileMissing[] = "Error: '%s' is missing\nSetup.exe may be damaged.";
inline constexpr char kCannotLaunch[] = "Warning: '%s' cannot be started\nPlease start it yourself!";
inline constexpr char kUnclosedQuote[] = "Error: A quotation mark on the command line is not closed";
inline constexpr char kCannotRegister[] = "Error: The installation cannot be recorded in the Windows registry";

inline constexpr StubMessage kStubMessages[] = {
    {IDS_SETUP, kSetup},
    {IDS_WELCOME, kWelcome},
    {IDS_BROWSE_TITLE, kBrowseTitle},
    {IDS_WRITING, kWriting},
    {IDS_SETUP_FAILED, kSetupFailed},
    {IDS_SETUP_CANCELLED, kSetupCancelled},
    {IDS_SETUP_DAMAGED, kSetupDamaged},
    {IDS_CANNOT_CREATE_FOLDER, kCannotCreateFolder},
    {IDS_CANNOT_WRITE, kCannotWrite},
    {IDS_FILE_MISSING, kFileMissing},
    {IDS_CANNOT_LAUNCH, kCannotLaunch},
    {IDS_UNCLOSED_QUOTE, kUnclosedQuote},
    {IDS_CANNOT_REGISTER, kCannotRegister},
};
}  // namespace english

// The string table of resources/uninstall.rc: the uninstaller's messages, in Russian. It loads
// the installer's ids for what the floors it shares with the installer show, in its own words.
namespace uninstaller {
inline constexpr char kUninstall[] = "Удаление";
inline constexpr char kUninstallFailed[] = "Удаление не состоялось!";
inline constexpr char kUninstallCancelled[] = "Удаление было отменено!";
inline constexpr char kUninstallDamaged[] = "Ошибка: Uninstall.exe поврежден";
inline constexpr char kUnclosedQuote[] = "Ошибка: В командной строке не закрыта кавычка";
inline constexpr char kQuestion[] = "Удалить %s с этого компьютера?";
inline constexpr char kCannotRemove[] =
    "Ошибка: Нельзя удалить '%s%s'\nВозможно Windows использует файл или он только для чтения.";
inline constexpr char kCannotUnregister[] = "Ошибка: Нельзя удалить сведения об установке из реестра Windows";
inline constexpr char kPathTooLong[] = "Ошибка: Слишком длинный путь к '%s%s'";

inline constexpr StubMessage kMessages[] = {
    {IDS_SETUP, kUninstall},
    {IDS_SETUP_FAILED, kUninstallFailed},
    {IDS_SETUP_CANCELLED, kUninstallCancelled},
    {IDS_SETUP_DAMAGED, kUninstallDamaged},
    {IDS_UNCLOSED_QUOTE, kUnclosedQuote},
    {IDS_UNINSTALL_QUESTION, kQuestion},
    {IDS_CANNOT_REMOVE, kCannotRemove},
    {IDS_CANNOT_UNREGISTER, kCannotUnregister},
    {IDS_PATH_TOO_LONG, kPathTooLong},
};

// resources/uninstall-en.rc: the same in English.
namespace english {
inline constexpr char kUninstall[] = "Uninstall";
inline constexpr char kUninstallFailed[] = "Uninstall did not complete!";
inline constexpr char kUninstallCancelled[] = "Uninstall was cancelled!";
inline constexpr char kUninstallDamaged[] = "Error: Uninstall.exe is damaged";
inline constexpr char kUnclosedQuote[] = "Error: A quotation mark on the command line is not closed";
inline constexpr char kQuestion[] = "Remove %s from this computer?";
inline constexpr char kCannotRemove[] = "Error: Cannot remove '%s%s'\nWindows may be using the file, or it is read-only.";
inline constexpr char kCannotUnregister[] = "Error: The installation cannot be removed from the Windows registry";
inline constexpr char kPathTooLong[] = "Error: The path '%s%s' is too long";

inline constexpr StubMessage kMessages[] = {
    {IDS_SETUP, kUninstall},
    {IDS_SETUP_FAILED, kUninstallFailed},
    {IDS_SETUP_CANCELLED, kUninstallCancelled},
    {IDS_SETUP_DAMAGED, kUninstallDamaged},
    {IDS_UNCLOSED_QUOTE, kUnclosedQuote},
    {IDS_UNINSTALL_QUESTION, kQuestion},
    {IDS_CANNOT_REMOVE, kCannotRemove},
    {IDS_CANNOT_UNREGISTER, kCannotUnregister},
    {IDS_PATH_TOO_LONG, kPathTooLong},
};
}  // namespace english
}  // namespace uninstaller

// The one message the stub holds in its code rather than in the string table: the progress
// dialog could not be opened.
inline constexpr char kDialogBoxFailed[] = "Error: DialogBox() failed";

// The message with each %s filled in turn, as the stub's messages read once formatted.
template <class... Values>
std::string Filled(const char* message, const Values&... values) {
    std::string text = message;
    size_t at = 0;
    for (const std::string& value : {std::string(values)...}) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

// The title of every window of the installer: "Установка - " (or the setup word of another
// language, english::kSetup) and the product's name.
inline std::string Caption(const std::string& product, const char* setup = kSetup) {
    return std::string(setup) + " - " + product;
}

#endif
