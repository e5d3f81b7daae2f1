// The install folder: App Paths lookup, "ProgramFilesDir" proposal, folder creation, and folders that are links.
#include "install_folder.h"

#include "ids.h"
#include "manifest.h"
#include "register.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"
#include "unattended.h"

static const SetupChar kFallbackProgramFiles[] = SETUP_T("c:\\Program Files");

bool FindPreviousInstall() {
    SetupChar* dir = SetupState.InstallDir;
    LONG size = sizeof SetupState.InstallDir;
    if (RegQueryValue(HKEY_LOCAL_MACHINE, SetupState.AppPathsKey, dir, &size) != ERROR_SUCCESS) {
        // A package that may have registered for the user alone looks where it would have
        // written; every other package reads the machine's entry only, as it always did.
        size = sizeof SetupState.InstallDir;
        if (!RegistersPerUser() || RegQueryValue(HKEY_CURRENT_USER, SetupState.AppPathsKey, dir, &size) != ERROR_SUCCESS)
            return false;
    }
    // The value may lack its terminator; a path that fills the whole buffer cannot be held.
    if (!TerminateReadText(dir, CountOf(SetupState.InstallDir), (unsigned)size / sizeof(SetupChar))) return false;
    CutAfterLastSeparator(dir);
    // A value without an absolute folder (empty, "Tool.exe", "bin\Tool.exe", "C:Tool.exe")
    // would put the files in a drive's root or wherever the run started, and the replace
    // question does not show the folder: it names no earlier installation.
    return IsAbsoluteFolder(dir);
}

// The "ProgramFilesDir" string, or false when it is absent, empty, not a string or too long.
static bool ReadProgramFilesDir(SetupChar* out, unsigned capacity) {
    HKEY key = 0;
    RegCreateKey(HKEY_LOCAL_MACHINE, SETUP_T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), &key);
    if (key == 0) return false;
    DWORD type = 0;
    // The registry counts bytes; the buffer, characters.
    DWORD size = capacity * sizeof(SetupChar);
    LONG result = RegQueryValueEx(key, SETUP_T("ProgramFilesDir"), 0, &type, (BYTE*)out, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ && TerminateReadText(out, capacity, size / sizeof(SetupChar)) &&
           out[0] != 0;
}

static bool ComposeProposal(const SetupChar* programFiles) {
    SetupChar* dir = SetupState.InstallDir;
    const unsigned capacity = CountOf(SetupState.InstallDir);
    return CopyText(dir, capacity, programFiles) && AppendText(dir, capacity, SETUP_T("\\")) &&
           AppendText(dir, capacity, SetupState.ProductName);
}

void ProposeDefaultFolder() {
    SetupChar programFiles[CountOf(SetupState.InstallDir)];
    // A proposal that would not fit whole is never offered cut: the fallback always fits.
    if (!ReadProgramFilesDir(programFiles, CountOf(programFiles)) || !ComposeProposal(programFiles))
        ComposeProposal(kFallbackProgramFiles);
}

// Whether the folder at path is a link (a junction or a symbolic link) to a folder elsewhere.
// Asked without a trailing backslash, which would have the system follow the link.
static bool IsLinkedFolder(SetupChar* path) {
    const unsigned length = TextLength(path);
    const bool trailing = length > 0 && path[length - 1] == '\\';
    if (trailing) path[length - 1] = 0;
    const DWORD attributes = GetFileAttributes(path);
    if (trailing) path[length - 1] = '\\';
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The package's folders, each put together in InstallDir behind its own length in turn. A
// subfolder path that does not fit whole is passed over like one that cannot be made,
// rather than used under a cut name.
struct SubfolderWalk {
    unsigned length;  // of InstallDir, with its trailing backslash
    bool create;
    HWND owner;
};

static void VisitSubfolder(void* context, SetupChar* entry) {
    const SubfolderWalk* walk = (const SubfolderWalk*)context;
    SetupChar* tail = SetupState.InstallDir + walk->length;
    if (CopyText(tail, CountOf(SetupState.InstallDir) - walk->length, entry)) {
        if (walk->create) CreateDirectory(SetupState.InstallDir, 0);
        // The installer may run elevated where users can write: a link planted as one of the
        // package's folders would send its files wherever the link points.
        if (IsLinkedFolder(SetupState.InstallDir)) {
            tail[0] = 0;
            FailWithMessage(IDS_CANNOT_CREATE_FOLDER, walk->owner);
        }
    }
    tail[0] = 0;
}

static void WalkInstallFolders(bool create, HWND owner) {
    if (IsLinkedFolder(SetupState.InstallDir)) FailWithMessage(IDS_CANNOT_CREATE_FOLDER, owner);
    SubfolderWalk walk = {TextLength(SetupState.InstallDir), create, owner};
    SetupChar entry[CountOf(SetupState.InstallDir)];
    ReadManifestList(IDS_FIRST_SUBFOLDER, entry, CountOf(entry), VisitSubfolder, &walk);
}

static void CreateLevel(void*, SetupChar* folder) {
    CreateDirectory(folder, 0);
}

void CreateInstallFolders(bool wholeTree) {
    SetupChar* dir = SetupState.InstallDir;
    if (GetFileAttributes(dir) == INVALID_FILE_ATTRIBUTES) {
        // Levels that are already there fail to be made and are passed over; whether the
        // folder itself now exists is what counts.
        if (wholeTree) ForEachFolderLevel(dir, CreateLevel, 0);
        else CreateDirectory(dir, 0);
        if (GetFileAttributes(dir) == INVALID_FILE_ATTRIBUTES) FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);
    }
    WalkInstallFolders(true, 0);
}

void CheckInstallFolders(HWND owner) {
    WalkInstallFolders(false, owner);
}
