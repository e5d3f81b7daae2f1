// The install folder: App Paths lookup, "ProgramFilesDir" proposal, folder creation, and folders that are links.
#include "install_folder.h"

#include "ids.h"
#include "manifest.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"
#include "unattended.h"

static const char kFallbackProgramFiles[] = "c:\\Program Files";

bool FindPreviousInstall() {
    char* dir = SetupState.InstallDir;
    LONG size = sizeof SetupState.InstallDir;
    if (RegQueryValueA(HKEY_LOCAL_MACHINE, SetupState.AppPathsKey, dir, &size) != ERROR_SUCCESS)
        return false;
    // The value may lack its terminator; a path that fills the whole buffer cannot be held.
    if (!TerminateReadText(dir, sizeof SetupState.InstallDir, (unsigned)size)) return false;
    CutAfterLastSeparator(dir);
    // A value without an absolute folder (empty, "Tool.exe", "bin\Tool.exe", "C:Tool.exe")
    // would put the files in a drive's root or wherever the run started, and the replace
    // question does not show the folder: it names no earlier installation.
    return IsAbsoluteFolder(dir);
}

// The "ProgramFilesDir" string, or false when it is absent, empty, not a string or too long.
static bool ReadProgramFilesDir(char* out, unsigned capacity) {
    HKEY key = 0;
    RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", &key);
    if (key == 0) return false;
    DWORD type = 0;
    DWORD size = capacity;
    LONG result = RegQueryValueExA(key, "ProgramFilesDir", 0, &type, (BYTE*)out, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ && TerminateReadText(out, capacity, size) &&
           out[0] != 0;
}

static bool ComposeProposal(const char* programFiles) {
    char* dir = SetupState.InstallDir;
    const unsigned capacity = sizeof SetupState.InstallDir;
    return CopyText(dir, capacity, programFiles) && AppendText(dir, capacity, "\\") &&
           AppendText(dir, capacity, SetupState.ProductName);
}

void ProposeDefaultFolder() {
    char programFiles[sizeof SetupState.InstallDir];
    // A proposal that would not fit whole is never offered cut: the fallback always fits.
    if (!ReadProgramFilesDir(programFiles, sizeof programFiles) || !ComposeProposal(programFiles))
        ComposeProposal(kFallbackProgramFiles);
}

// Whether the folder at path is a link (a junction or a symbolic link) to a folder elsewhere.
// Asked without a trailing backslash, which would have the system follow the link.
static bool IsLinkedFolder(char* path) {
    const unsigned length = TextLength(path);
    const bool trailing = length > 0 && path[length - 1] == '\\';
    if (trailing) path[length - 1] = 0;
    const DWORD attributes = GetFileAttributesA(path);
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

static void VisitSubfolder(void* context, char* entry) {
    const SubfolderWalk* walk = (const SubfolderWalk*)context;
    char* tail = SetupState.InstallDir + walk->length;
    if (CopyText(tail, sizeof SetupState.InstallDir - walk->length, entry)) {
        if (walk->create) CreateDirectoryA(SetupState.InstallDir, 0);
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
    char entry[sizeof SetupState.InstallDir];
    ReadManifestList(IDS_FIRST_SUBFOLDER, entry, sizeof entry, VisitSubfolder, &walk);
}

static void CreateLevel(void*, char* folder) {
    CreateDirectoryA(folder, 0);
}

void CreateInstallFolders(bool wholeTree) {
    char* dir = SetupState.InstallDir;
    if (GetFileAttributesA(dir) == INVALID_FILE_ATTRIBUTES) {
        // Levels that are already there fail to be made and are passed over; whether the
        // folder itself now exists is what counts.
        if (wholeTree) ForEachFolderLevel(dir, CreateLevel, 0);
        else CreateDirectoryA(dir, 0);
        if (GetFileAttributesA(dir) == INVALID_FILE_ATTRIBUTES) FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);
    }
    WalkInstallFolders(true, 0);
}

void CheckInstallFolders(HWND owner) {
    WalkInstallFolders(false, owner);
}
