// File extraction: each payload goes from the mapped image to its target file in one write.
#include "extract.h"

#include "ids.h"
#include "manifest.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

static void FailCannotWrite(HWND owner, const char* fileName, char* work, unsigned capacity) {
    FormatMessageText(IDS_CANNOT_WRITE, work, capacity, SetupState.InstallDir, fileName);
    FailSetup(work, owner);
}

static const void* FindPayload(const char* resourceName, DWORD* size) {
    HMODULE module = GetModuleHandleA(0);
    if (module == 0) return 0;
    HRSRC found = FindResourceA(module, resourceName, RT_RCDATA);
    if (found == 0) return 0;
    *size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == 0) return 0;
    return LockResource(loaded);
}

void ExtractFile(HWND owner, const char* fileName) {
    char work[256];
    DWORD size = 0;
    const void* payload = 0;
    if (MapResourceName(fileName, work, sizeof work)) payload = FindPayload(work, &size);
    if (payload == 0) {
        FormatMessageText(IDS_FILE_MISSING, work, sizeof work, fileName);
        FailSetup(work, owner);
    }

    FormatMessageText(IDS_WRITING, work, sizeof work, fileName);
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
    char fileName[128];
    ReadManifestList(IDS_FIRST_FILE, fileName, sizeof fileName, ExtractListedFile, progressWindow);
}
