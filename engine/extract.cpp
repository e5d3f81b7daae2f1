// File extraction: each payload written in one go (or decoded in pieces by the packing stub); a file in the way is replaced through a new file beside it.
#include "extract.h"

#include "ids.h"
#include "manifest.h"
#include "packed.h"
#include "payload.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

// The work buffer: a target path has at most 255 characters; a message shown here is cut to as many.
static const unsigned kTargetCapacity = SETUP_MESSAGE_CAPACITY;

static void ShowWriting(HWND owner, const SetupChar* fileName, SetupChar* work) {
    // The progress line is a label: an "&" of the file name would underline the next letter.
    // Only shown, so a name cut to the buffer does no harm.
    SetupChar name[kTargetCapacity];
    CopyForLabel(name, CountOf(name), fileName);
    FormatMessageText(IDS_WRITING, work, kTargetCapacity, name);
    SendDlgItemMessage(owner, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)work);
}

static void FailCannotWrite(HWND owner, const SetupChar* fileName, SetupChar* work) {
    FormatMessageText(IDS_CANNOT_WRITE, work, kTargetCapacity, SetupState.InstallDir, fileName);
    FailSetup(work, owner);
}

static HANDLE CreateNewFile(const SetupChar* path) {
    return CreateFile(path, GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
}

// Writes the whole payload into a file this run has made and closes it; false, with the file
// deleted (it held nothing that could be lost), when the write or the close fails. A file
// that will replace another is flushed first: the rename that puts it in place can reach the
// disk before its data, and a power cut in between would leave an empty file where a good
// one was.
static bool WritePayload(HANDLE file, const SetupChar* path, const void* payload, DWORD size, bool replacing) {
    BOOL whole = WritePayloadContent(file, payload, size);
    if (whole && replacing) whole = FlushFileBuffers(file);
    BOOL closed = CloseHandle(file);
    if (whole && closed) return true;
    DeleteFile(path);
    return false;
}

// Makes the new file beside target under a name nothing holds yet (FormatPartialName). The
// installer may run elevated in a folder users can write: a name planted there, even a link
// to a protected file, is never opened, only passed over.
static HANDLE CreatePartialFile(const SetupChar* target, SetupChar* partial, unsigned capacity) {
    const unsigned run = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < kPartialTries; ++attempt) {
        if (!FormatPartialName(partial, capacity, target, run, attempt)) return INVALID_HANDLE_VALUE;
        HANDLE file = CreateNewFile(partial);
        if (file != INVALID_HANDLE_VALUE) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Writes the payload to target through a file of its own beside it; false, with the old
// target as it was and nothing of the new one left, when any step fails.
static bool ReplaceWithPayload(const SetupChar* target, const void* payload, DWORD size) {
    // A hidden or system file is one the system refuses to overwrite with a normal file, and
    // the user or another program put it there on purpose: it stays, and the setup fails.
    const DWORD attributes = GetFileAttributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        return false;
    // Writing over the old file would already have cut it to nothing when a full disk or an
    // I/O error stops the write. Sized so any target the caller holds fits with the suffix;
    // still checked, so the name is never used cut.
    SetupChar partial[kTargetCapacity + kPartialSuffixLength];
    HANDLE file = CreatePartialFile(target, partial, CountOf(partial));
    if (file == INVALID_HANDLE_VALUE || !WritePayload(file, partial, payload, size, true)) return false;
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING puts the whole new file in the old one's
    // place in one rename, so the folder holds one of them at every moment (MoveFileA cannot
    // replace, and deleting the old file first would leave a moment with neither). The
    // partial file is in the target's own folder, so the move never needs
    // MOVEFILE_COPY_ALLOWED and never becomes a copy that could stop halfway. The rename
    // replaces a link in the target's place, never what it points to. The system refuses to
    // replace a file that is read-only or in use: such a target stays as the user left it and
    // the setup fails with IDS_CANNOT_WRITE.
    if (MoveFileEx(partial, target, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFile(partial);
    return false;
}

// Puts the payload in target's place; false, with any earlier target as it was and nothing
// of the new one left, when a step fails.
static bool PutPayload(const SetupChar* target, const void* payload, DWORD size) {
    // Where nothing is in the way, as on a first install, the file is written under its own
    // name: there is nothing to keep, and a failure deletes what this run made. That saves
    // the rename and the flush, which cost as much as a small file's write. CREATE_NEW
    // guarantees the file is this run's; anything already there goes the safe way. An install
    // cut off in the middle of this write leaves a short file under the target's name, which
    // the next install finds in the way and replaces.
    HANDLE file = CreateNewFile(target);
    if (file != INVALID_HANDLE_VALUE) return WritePayload(file, target, payload, size, false);
    return ReplaceWithPayload(target, payload, size);
}

void ExtractFile(HWND owner, const SetupChar* fileName) {
    SetupChar work[kTargetCapacity];
    DWORD size = 0;
    const void* payload = FindPayload(owner, fileName, &size);
    ShowWriting(owner, fileName, work);
    // A target path that cannot be held whole would name another file: never write it cut.
    if (!FormatText(work, CountOf(work), SETUP_T("%s%s"), SetupState.InstallDir, fileName) ||
        !PutPayload(work, payload, size)) {
        // Nothing of the file is left then, and an old one in its place is as it was.
        if (PayloadWasDamaged()) FailWithMessage(IDS_SETUP_DAMAGED, owner);
        FailCannotWrite(owner, fileName, work);
    }
}

static void ExtractListedFile(void* context, SetupChar* fileName) {
    ExtractFile((HWND)context, fileName);
}

void ExtractAllFiles(HWND progressWindow) {
    SetupChar fileName[SETUP_ENTRY_CAPACITY];
    ReadManifestList(IDS_FIRST_FILE, fileName, CountOf(fileName), ExtractListedFile, progressWindow);
}
