// File extraction: each payload written in one go; beside an existing target, then renamed over it.
#include "extract.h"

#include "ids.h"
#include "manifest.h"
#include "payload.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

// The work buffer: a target path has at most 255 characters; a message shown here is cut to as many.
static const unsigned kTargetCapacity = SETUP_MESSAGE_CAPACITY;

// When the progress line last named a file, and whether it has named one yet.
static DWORD namedTick;
static bool anyNamed;

static void ShowWriting(HWND owner, const char* fileName, char* work) {
    FormatMessageText(IDS_WRITING, work, kTargetCapacity, fileName);
    SendDlgItemMessageA(owner, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)work);
}

static void FailCannotWrite(HWND owner, const char* fileName, char* work) {
    // The progress line may still name an earlier file: the message is about this one.
    ShowWriting(owner, fileName, work);
    FormatMessageText(IDS_CANNOT_WRITE, work, kTargetCapacity, SetupState.InstallDir, fileName);
    FailSetup(work, owner);
}

static HANDLE CreateForWriting(const char* path, DWORD disposition) {
    return CreateFileA(path, GENERIC_WRITE, 0, 0, disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

// Writes the whole payload into a file this run has made and closes it; false, with the file
// deleted (it held nothing that could be lost), when the write or the close fails.
static bool WritePayload(HANDLE file, const char* path, const void* payload, DWORD size) {
    // A full disk can accept the write call yet keep fewer bytes: only the whole payload counts.
    DWORD written = 0;
    BOOL wrote = WriteFile(file, payload, size, &written, 0);
    BOOL closed = CloseHandle(file);
    if (wrote && written == size && closed) return true;
    DeleteFileA(path);
    return false;
}

// Writes the payload to target through a file of its own beside it; false, with the old
// target as it was and nothing of the new one left, when any step fails.
static bool ReplaceWithPayload(const char* target, const void* payload, DWORD size) {
    // Writing over the old file would already have cut it to nothing when a full disk or an
    // I/O error stops the write. Sized so any target the caller holds fits with the suffix;
    // still checked, so the name is never used cut.
    char partial[kTargetCapacity + sizeof kPartialSuffix - 1];
    if (!FormatText(partial, sizeof partial, "%s%s", target, kPartialSuffix)) return false;
    // Made new: CREATE_ALWAYS would cut an existing file to nothing first, which costs (ext4
    // flushes a truncated file when it is closed). Only a temporary file left by an install
    // that was cut off needs it; whatever else stops CREATE_NEW stops CREATE_ALWAYS too.
    HANDLE file = CreateForWriting(partial, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) file = CreateForWriting(partial, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE || !WritePayload(file, partial, payload, size)) return false;
    // MoveFileExA with MOVEFILE_REPLACE_EXISTING puts the whole new file in the old one's
    // place in one rename, so the folder holds one of them at every moment (MoveFileA cannot
    // replace, and deleting the old file first would leave a moment with neither). The
    // partial file is in the target's own folder, so the move never needs
    // MOVEFILE_COPY_ALLOWED and never becomes a copy that could stop halfway. The system
    // refuses to replace a file that is read-only or in use: such a target stays as the user
    // left it and the setup fails with IDS_CANNOT_WRITE; a hidden one, which CREATE_ALWAYS
    // with normal attributes refuses to overwrite, is replaced.
    if (MoveFileExA(partial, target, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(partial);
    return false;
}

// Puts the payload in target's place; false, with any earlier target as it was and nothing
// of the new one left, when a step fails.
static bool PutPayload(const char* target, const void* payload, DWORD size) {
    // Where nothing is in the way, as on a first install, the file is written under its own
    // name: there is nothing to keep, and a failure deletes what this run made. That saves
    // the rename, which costs as much as a small file's write. CREATE_NEW guarantees the file
    // is this run's; anything already there goes the safe way. An install cut off in the
    // middle of this write leaves a short file under the target's name, which the next
    // install finds in the way and replaces.
    HANDLE file = CreateForWriting(target, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE) return WritePayload(file, target, payload, size);
    return ReplaceWithPayload(target, payload, size);
}

void ExtractFile(HWND owner, const char* fileName) {
    char work[kTargetCapacity];
    DWORD size = 0;
    const void* payload = FindPayload(owner, fileName, &size);

    DWORD now = GetTickCount();
    if (ShouldNameFile(anyNamed, namedTick, now, size)) {
        ShowWriting(owner, fileName, work);
        namedTick = now;
        anyNamed = true;
    }

    // A target path that cannot be held whole would name another file: never write it cut.
    if (!FormatText(work, sizeof work, "%s%s", SetupState.InstallDir, fileName) ||
        !PutPayload(work, payload, size))
        FailCannotWrite(owner, fileName, work);
}

static void ExtractListedFile(void* context, char* fileName) {
    ExtractFile((HWND)context, fileName);
}

void ExtractAllFiles(HWND progressWindow) {
    char fileName[SETUP_ENTRY_CAPACITY];
    ReadManifestList(IDS_FIRST_FILE, fileName, sizeof fileName, ExtractListedFile, progressWindow);
}
