// Removing an installation from the folder the uninstaller runs from: files, subfolders, registry entries, then the uninstaller's own file.
#include "uninstall.h"

#include "ids.h"
#include "manifest.h"
#include "register.h"
#include "removal.h"
#include "setup_state.h"
#include "text.h"

// A full path in the install folder: the folder and an entry, each within its capacity.
static SetupChar g_path[SETUP_FOLDER_CAPACITY + SETUP_ENTRY_CAPACITY];
// The uninstaller's own file: the first phase's in the install folder, the second's in the
// temporary folder.
static SetupChar g_self[SETUP_FOLDER_CAPACITY];
// Static, not on the stack: a frame beyond 4 KiB would call the stack probe of a runtime
// library the uninstaller does not link.
static SetupChar g_text[SETUP_FOLDER_CAPACITY + SETUP_ENTRY_CAPACITY + SETUP_MESSAGE_CAPACITY];
static SetupChar g_temporary[MAX_PATH], g_copy[MAX_PATH];
static SetupChar g_command[2 * MAX_PATH + SETUP_FOLDER_CAPACITY + SETUP_LOG_PATH_CAPACITY];

// The message's first %s is the folder, its second the entry, as the installer's messages.
__attribute__((noreturn)) static void FailNaming(unsigned id, const SetupChar* entry) {
    FormatMessageText(id, g_text, CountOf(g_text), SetupState.InstallDir, entry);
    FailSetup(g_text, 0);
}

// A path that cannot be held whole would name another file: it is never used cut.
static void ComposeOrFail(const SetupChar* entry) {
    if (!ComposeEntryPath(g_path, CountOf(g_path), SetupState.InstallDir, entry))
        FailNaming(IDS_PATH_TOO_LONG, entry);
}

static bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

static bool NoLink(void*, const SetupChar* folder) { return !IsLink(GetFileAttributes(folder)); }

static bool OwnFile(SetupChar* path, unsigned capacity) {
    const DWORD length = GetModuleFileName(0, path, capacity);
    // A name that filled the buffer may have been cut.
    return length != 0 && length < capacity;
}

void FindOwnFolder() {
    if (!OwnFile(g_self, CountOf(g_self)) || !CopyText(SetupState.InstallDir, CountOf(SetupState.InstallDir), g_self))
        FailNaming(IDS_PATH_TOO_LONG, SETUP_T(""));
    CutAfterLastSeparator(SetupState.InstallDir);
}

static void RemoveFile(void*, SetupChar* entry) {
    ComposeOrFail(entry);
    // Below a folder that is a link the file is not the package's: it stays, as the link does.
    if (!EveryFolderOnTheWay(g_path, TextLength(SetupState.InstallDir), NoLink, 0)) return;
    const DWORD attributes = GetFileAttributes(g_path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A link to a folder where the file was goes as the link, never what it leads to; a
        // folder the user made there is the user's.
        if (!IsLink(attributes)) return;
        if (!RemoveDirectory(g_path)) FailNaming(IDS_CANNOT_REMOVE, entry);
        return;
    }
    // DeleteFile removes a link itself, not its target. A read-only file is refused, not made
    // writable: the user marked it so.
    if (!DeleteFile(g_path)) FailNaming(IDS_CANNOT_REMOVE, entry);
}

static void RemoveSubfolder(void*, SetupChar* entry) {
    ComposeOrFail(entry);
    if (!EveryFolderOnTheWay(g_path, TextLength(SetupState.InstallDir), NoLink, 0) || IsLink(GetFileAttributes(g_path)))
        return;
    // A folder that still holds anything, the user's files or what could not be reached, stays.
    RemoveDirectory(g_path);
}

void RemoveListedFiles() {
    SetupChar entry[SETUP_ENTRY_CAPACITY];
    ReadManifestList(IDS_FIRST_FILE, entry, CountOf(entry), RemoveFile, 0);
    ForEachListEntryBackward(IDS_FIRST_SUBFOLDER, entry, CountOf(entry), LoadText, RemoveSubfolder, 0);
}

static const SetupChar kAppPathsPrefix[] = SETUP_T("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
static const SetupChar kUninstallPrefix[] = SETUP_T("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
static_assert(CountOf(kAppPathsPrefix) - 1 + SETUP_NAME_CAPACITY <= CountOf(SetupState.AppPathsKey) &&
                  CountOf(kUninstallPrefix) - 1 + SETUP_PRODUCT_CODE_CAPACITY <= CountOf(SetupState.AppPathsKey),
              "both keys' paths fit whole");

// Deletes the key when its value names InstallDir; an absent key is nothing to delete.
static bool RemoveKeyNamingFolder(HKEY root, const SetupChar* path, const SetupChar* value) {
    HKEY key = 0;
    const LONG opened = RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    SetupChar folder[SETUP_FOLDER_CAPACITY];
    DWORD size = sizeof folder;
    DWORD type = 0;
    const bool read = RegQueryValueEx(key, value, 0, &type, (BYTE*)folder, &size) == ERROR_SUCCESS && type == REG_SZ &&
                      TerminateReadText(folder, CountOf(folder), size / sizeof(SetupChar));
    RegCloseKey(key);
    // An entry of another folder is another installation's, a copy's or an older one's.
    if (!read || lstrcmpi(folder, SetupState.InstallDir) != 0) return true;
    return RegDeleteKey(root, path) == ERROR_SUCCESS;
}

void RemoveRegistration() {
    SetupChar code[SETUP_PRODUCT_CODE_CAPACITY];
    if (LoadText(IDS_REGISTER_PRODUCT_CODE, code, CountOf(code)) == 0) return;
    // The installer wrote under HKEY_CURRENT_USER only where the package lets it fall back there.
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    const unsigned rootCount = RegistersPerUser() ? 2 : 1;
    SetupChar* const key = SetupState.AppPathsKey;
    const unsigned capacity = CountOf(SetupState.AppPathsKey);
    for (unsigned i = 0; i < rootCount; ++i) {
        // The entry that lets the uninstaller be run again goes last.
        const bool removed =
            FormatText(key, capacity, SETUP_T("%s%s"), kAppPathsPrefix, SetupState.MainExeName) &&
            RemoveKeyNamingFolder(roots[i], key, SETUP_T("Path")) &&
            FormatText(key, capacity, SETUP_T("%s%s"), kUninstallPrefix, code) &&
            RemoveKeyNamingFolder(roots[i], key, SETUP_T("InstallLocation"));
        if (!removed) FailWithMessage(IDS_CANNOT_UNREGISTER, 0);
    }
}

// The package's entry naming the uninstaller's file (the registered UninstallString's).
static void LoadOwnEntry(SetupChar* entry, unsigned capacity) {
    if (LoadText(IDS_REGISTER_UNINSTALL, entry, capacity) == 0) FailWithMessage(IDS_SETUP_DAMAGED, 0);
}

void StartSecondPhase(const SetupOptions& options) {
    SetupChar entry[SETUP_ENTRY_CAPACITY];
    LoadOwnEntry(entry, CountOf(entry));
    SetupChar* const temporary = g_temporary;
    SetupChar* const copy = g_copy;
    const DWORD length = GetTempPath(CountOf(g_temporary), temporary);
    // GetTempFileName makes the file, named anew, so no file already there is ever opened.
    if (length == 0 || length >= CountOf(g_temporary) || GetTempFileName(temporary, SETUP_T("uni"), 0, copy) == 0)
        FailNaming(IDS_CANNOT_REMOVE, entry);
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, 0, TRUE};
    HANDLE copyFile = INVALID_HANDLE_VALUE;
    HANDLE self = 0;
    STARTUPINFO startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // The copy's file goes when its last handle closes: the one the copy inherits, at its end.
    // Its current folder is the temporary one, which holds the install folder open nowhere.
    const bool started =
        CopyFile(g_self, copy, FALSE) &&
        (copyFile = CreateFile(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE, 0)) != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0) &&
        FormatSecondPhaseCommand(g_command, CountOf(g_command), copy, (unsigned)(UINT_PTR)self, options.logPath,
                                 SetupState.InstallDir) &&
        CreateProcess(copy, g_command, 0, 0, TRUE, 0, 0, temporary, &startup, &process);
    if (copyFile != INVALID_HANDLE_VALUE) CloseHandle(copyFile);
    if (!started) {
        DeleteFile(copy);
        FailNaming(IDS_CANNOT_REMOVE, entry);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Reads up to capacity bytes, as many as there are; false on a read error.
static bool ReadSome(HANDLE file, BYTE* bytes, DWORD capacity, DWORD* read) {
    *read = 0;
    while (*read < capacity) {
        DWORD got = 0;
        if (!ReadFile(file, bytes + *read, capacity - *read, &got, 0)) return false;
        if (got == 0) break;
        *read += got;
    }
    return true;
}

static HANDLE OpenToRead(const SetupChar* path) {
    // The copy's own file is open to be deleted on close: sharing its deletion is what lets
    // it be read at all.
    return CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
}

// Whether both files hold the same bytes: then the folder is one this very uninstaller was
// installed into, whatever the command line that named it.
static bool SameBytes(const SetupChar* one, const SetupChar* other) {
    HANDLE a = OpenToRead(one), b = OpenToRead(other);
    bool same = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE;
    static BYTE first[4096], second[4096];
    while (same) {
        DWORD readA = 0, readB = 0;
        same = ReadSome(a, first, sizeof first, &readA) && ReadSome(b, second, sizeof second, &readB) && readA == readB;
        for (DWORD i = 0; same && i < readA; ++i) same = first[i] == second[i];
        if (readA == 0) break;
    }
    if (a != INVALID_HANDLE_VALUE) CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    return same;
}

void FinishSecondPhase(unsigned handle, const SetupOptions& options) {
    SetupChar entry[SETUP_ENTRY_CAPACITY];
    LoadOwnEntry(entry, CountOf(entry));
    // Bounded: a first phase that never ends leaves its file, which the check below refuses then.
    WaitForSingleObject((HANDLE)(UINT_PTR)handle, 60000);
    CloseHandle((HANDLE)(UINT_PTR)handle);
    if (!options.folderGiven || options.folderCut || !IsAbsoluteFolder(options.folder) ||
        !CopyText(SetupState.InstallDir, CountOf(SetupState.InstallDir), options.folder) ||
        !EnsureTrailingBackslash(SetupState.InstallDir, CountOf(SetupState.InstallDir)))
        FailNaming(IDS_PATH_TOO_LONG, entry);
    ComposeOrFail(entry);
    if (!OwnFile(g_self, CountOf(g_self)) || !SameBytes(g_self, g_path)) FailNaming(IDS_CANNOT_REMOVE, entry);
    // The first phase's image may stay mapped for a moment after its process has ended.
    bool deleted = false;
    for (unsigned attempt = 0; attempt < 50 && !(deleted = DeleteFile(g_path) != 0); ++attempt) Sleep(100);
    if (!deleted) FailNaming(IDS_CANNOT_REMOVE, entry);
    // A folder that holds anything else, the user's files or a file that could not go, stays.
    SetupChar* const folder = SetupState.InstallDir;
    const unsigned length = TextLength(folder);
    if (length > 0) folder[length - 1] = 0;
    RemoveDirectory(folder);
}
