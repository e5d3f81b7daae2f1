// The install folder: App Paths lookup, "ProgramFilesDir" proposal, folder creation.
#include "install_folder.h"

#include "ids.h"
#include "manifest.h"
#include "setup_state.h"
#include "text.h"

static const char kFallbackProgramFiles[] = "c:\\Program Files";

bool FindPreviousInstall() {
    char* dir = SetupState.InstallDir;
    LONG size = sizeof SetupState.InstallDir;
    if (RegQueryValueA(HKEY_LOCAL_MACHINE, SetupState.AppPathsKey, dir, &size) != ERROR_SUCCESS)
        return false;
    // The value may lack its terminator; a path that fills the whole buffer cannot be held.
    // An empty value names no installation: the key alone also reads as an empty string,
    // and taking it as a folder would install into the root of the current drive.
    if (!TerminateReadText(dir, sizeof SetupState.InstallDir, (unsigned)size) || dir[0] == 0)
        return false;
    CutAfterLastSeparator(dir);
    return true;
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

// A subfolder path that does not fit whole is passed over like one that cannot be made,
// rather than creating a folder under a cut name.
static void CreateSubfolder(void* context, char* entry) {
    const unsigned length = *(const unsigned*)context;
    char* tail = SetupState.InstallDir + length;
    if (CopyText(tail, sizeof SetupState.InstallDir - length, entry))
        CreateDirectoryA(SetupState.InstallDir, 0);
    tail[0] = 0;
}

void CreateInstallFolders() {
    char* dir = SetupState.InstallDir;
    if (GetFileAttributesA(dir) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(dir, 0))
        FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);
    unsigned length = TextLength(dir);
    char entry[sizeof SetupState.InstallDir];
    ReadManifestList(IDS_FIRST_SUBFOLDER, entry, sizeof entry, CreateSubfolder, &length);
}
