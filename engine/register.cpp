// The registered package's Apps & Features and App Paths entries, written once every file is in place.
#include "register.h"

#include "ids.h"
#include "setup_state.h"
#include "text.h"

static const SetupChar kUninstallPrefix[] = SETUP_T("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// The registry counts bytes, the terminator's too.
static bool SetString(HKEY key, const SetupChar* name, const SetupChar* value) {
    return RegSetValueEx(key, name, 0, REG_SZ, (const BYTE*)value, (TextLength(value) + 1) * sizeof(SetupChar)) ==
           ERROR_SUCCESS;
}

static bool SetNumber(HKEY key, const SetupChar* name, DWORD value) {
    return RegSetValueEx(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value) == ERROR_SUCCESS;
}

static LONG CreateKey(HKEY root, const SetupChar* path, HKEY* key) {
    return RegCreateKeyEx(root, path, 0, 0, REG_OPTION_NON_VOLATILE, KEY_WRITE, 0, key, 0);
}

// The builder writes decimal digits that fit a DWORD, and the manifest's checksum covers them.
static DWORD ReadDecimal(const SetupChar* digits) {
    DWORD value = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) value = value * 10 + (DWORD)(*digits - '0');
    return value;
}

// UninstallString, the package's own file in the install folder, quoted since the folder may
// hold spaces, and QuietUninstallString, the same with its arguments. A package that names no
// uninstall command gets neither, and one an earlier version wrote goes: it would start what
// this version no longer offers as its uninstaller. A command that cannot be held whole is a
// failure, never written cut.
static bool WriteUninstallCommands(HKEY key) {
    SetupChar entry[SETUP_ENTRY_CAPACITY];
    SetupChar arguments[SETUP_QUIET_ARGUMENTS_CAPACITY];
    const bool quiet = LoadText(IDS_REGISTER_QUIET_ARGUMENTS, arguments, CountOf(arguments)) != 0;
    if (!quiet) RegDeleteValue(key, SETUP_T("QuietUninstallString"));
    if (LoadText(IDS_REGISTER_UNINSTALL, entry, CountOf(entry)) == 0) {
        RegDeleteValue(key, SETUP_T("UninstallString"));
        return true;
    }
    SetupChar command[SETUP_FOLDER_CAPACITY + SETUP_ENTRY_CAPACITY + SETUP_QUIET_ARGUMENTS_CAPACITY + 2];
    const unsigned capacity = CountOf(command);
    if (!CopyText(command, capacity, SETUP_T("\"")) || !AppendText(command, capacity, SetupState.InstallDir) ||
        !AppendText(command, capacity, entry) || !AppendText(command, capacity, SETUP_T("\"")) ||
        !SetString(key, SETUP_T("UninstallString"), command))
        return false;
    if (!quiet) return true;
    return AppendText(command, capacity, SETUP_T(" ")) && AppendText(command, capacity, arguments) &&
           SetString(key, SETUP_T("QuietUninstallString"), command);
}

// The values of the Apps & Features entry; LaunchCommand holds the main program's full path.
static bool WriteUninstallValues(HKEY key) {
    SetupChar text[SETUP_PUBLISHER_CAPACITY];
    static_assert(SETUP_VERSION_CAPACITY <= SETUP_PUBLISHER_CAPACITY && SETUP_SIZE_CAPACITY <= SETUP_PUBLISHER_CAPACITY,
                  "one buffer holds each of the entry's texts");
    bool written = SetString(key, SETUP_T("DisplayName"), SetupState.ProductName) &&
                   SetString(key, SETUP_T("InstallLocation"), SetupState.InstallDir) &&
                   SetString(key, SETUP_T("DisplayIcon"), SetupState.LaunchCommand) &&
                   SetNumber(key, SETUP_T("NoModify"), 1) && SetNumber(key, SETUP_T("NoRepair"), 1);
    LoadText(IDS_REGISTER_VERSION, text, CountOf(text));
    written = written && SetString(key, SETUP_T("DisplayVersion"), text);
    LoadText(IDS_REGISTER_SIZE_KIB, text, CountOf(text));
    written = written && SetNumber(key, SETUP_T("EstimatedSize"), ReadDecimal(text));
    // A package that names no publisher gets no Publisher value rather than an empty one.
    if (LoadText(IDS_REGISTER_PUBLISHER, text, CountOf(text)) != 0)
        written = written && SetString(key, SETUP_T("Publisher"), text);
    return written && WriteUninstallCommands(key);
}

void RegisterInstallation() {
    SetupChar code[SETUP_PRODUCT_CODE_CAPACITY];
    if (LoadText(IDS_REGISTER_PRODUCT_CODE, code, CountOf(code)) == 0) return;
    SetupChar path[CountOf(kUninstallPrefix) - 1 + SETUP_PRODUCT_CODE_CAPACITY];
    CopyText(path, CountOf(path), kUninstallPrefix);
    AppendText(path, CountOf(path), code);
    // The next installer finds this one by the App Paths entry, and a cut path would name
    // another program.
    if (!CopyText(SetupState.LaunchCommand, CountOf(SetupState.LaunchCommand), SetupState.InstallDir) ||
        !AppendText(SetupState.LaunchCommand, CountOf(SetupState.LaunchCommand), SetupState.MainExeName))
        FailWithMessage(IDS_CANNOT_REGISTER, 0);

    // A package that may run unelevated, run by a user who may not write HKEY_LOCAL_MACHINE,
    // keeps its entries for that user; any other failure, and an installer that asks for an
    // administrator but is denied, is a failure. Both entries go under the same root.
    HKEY root = HKEY_LOCAL_MACHINE;
    HKEY key = 0;
    LONG result = CreateKey(root, path, &key);
    if (result == ERROR_ACCESS_DENIED && RegistersPerUser()) {
        root = HKEY_CURRENT_USER;
        result = CreateKey(root, path, &key);
    }
    bool written = result == ERROR_SUCCESS && WriteUninstallValues(key);
    if (result == ERROR_SUCCESS) RegCloseKey(key);
    if (written) {
        result = CreateKey(root, SetupState.AppPathsKey, &key);
        written = result == ERROR_SUCCESS && SetString(key, 0, SetupState.LaunchCommand) &&
                  SetString(key, SETUP_T("Path"), SetupState.InstallDir);
        if (result == ERROR_SUCCESS) RegCloseKey(key);
    }
    if (!written) FailWithMessage(IDS_CANNOT_REGISTER, 0);
}
