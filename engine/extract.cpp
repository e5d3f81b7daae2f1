// File extraction: each payload goes from the mapped image to its target file in one write.
#include "extract.h"

#include "ids.h"
#include "manifest.h"
#include "payload.h"
#include "setup_state.h"
#include "text.h"

static void FailCannotWrite(HWND owner, const char* fileName, char* work, unsigned capacity) {
    LoadText(IDS_CANNOT_WRITE, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer);
    FormatText(work, capacity, SetupState.MessageBuffer, SetupState.InstallDir, fileName);
    FailSetup(work, owner);
}

void ExtractFile(HWND owner, const char* fileName) {
    char work[SETUP_MESSAGE_CAPACITY];
    DWORD size = 0;
    const void* payload = FindPayload(owner, fileName, &size);

    LoadText(IDS_WRITING, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer);
    FormatText(work, sizeof work, SetupState.MessageBuffer, fileName);
    SendDlgItemMessageA(owner, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)work);

    // A target path that cannot be held whole would name another file: never write it cut.
    if (!FormatText(work, sizeof work, "%s%s", SetupState.InstallDir, fileName))
        FailCannotWrite(owner, fileName, work, sizeof work);
    HANDLE file = CreateFileA(work, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) FailCannotWrite(owner, fileName, work, sizeof work);
    // A full disk can accept the write call yet keep fewer bytes: only the whole payload counts.
    DWORD written = 0;
    BOOL wrote = WriteFile(file, payload, size, &written, 0);
    BOOL closed = CloseHandle(file);
    if (!wrote || written != size || !closed) FailCannotWrite(owner, fileName, work, sizeof work);
}

static void ExtractListedFile(void* context, char* fileName) {
    ExtractFile((HWND)context, fileName);
}

void ExtractAllFiles(HWND progressWindow) {
    char fileName[SETUP_ENTRY_CAPACITY];
    ReadManifestList(IDS_FIRST_FILE, fileName, sizeof fileName, ExtractListedFile, progressWindow);
}
