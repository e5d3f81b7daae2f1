// Renders the sample's four dialogs into BMP files, for the README: welcome, replace, folder, progress.
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver.h"

namespace {

bool SaveWindow(HWND window, const std::string& path) {
    RECT r;
    GetWindowRect(window, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copied from the screen: PrintWindow draws nothing for another process's window here.
    BOOL printed = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    bool saved = false;
    if (printed) {
        DWORD stride = ((width * 3 + 3) & ~3u), size = stride * height;
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + size;
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            saved = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                    std::fwrite(bits, size, 1, out) == 1;
            std::fclose(out);
        }
    }
    DeleteObject(bitmap);
    return saved;
}

int Fail(const char* what) {
    std::fprintf(stderr, "screenshots: %s\n", what);
    return 1;
}

}  // namespace

// usage: screenshots.exe SETUP_EXE OUTPUT_FOLDER SCRATCH_FOLDER (Windows paths)
int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: screenshots SETUP_EXE OUTPUT_FOLDER SCRATCH_FOLDER");
    const std::string setup = argv[1], out = argv[2], scratch = argv[3];
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvanta.exe";
    // An earlier installation, so the replace question shows.
    SetMachineString(key, "", scratch + "\\Old\\Orvanta.exe");
    MakeFolders(scratch);
    Installer installer;
    std::string error;
    if (!installer.Start(setup, scratch, &error)) return Fail(error.c_str());
    auto shoot = [&](bool (*kind)(HWND), const char* name) -> HWND {
        HWND window = WaitForWindow(installer, kind);
        if (!window) return nullptr;
        Sleep(500);  // let it paint
        if (!SaveWindow(window, out + "\\" + name + ".bmp")) return nullptr;
        return window;
    };
    HWND welcome = shoot(IsWelcomeDialog, "welcome");
    if (!welcome) return Fail("no welcome dialog");
    PostCommand(welcome, IDOK);
    HWND replace = shoot(IsReplaceDialog, "replace");
    if (!replace) return Fail("no replace dialog");
    PostCommand(replace, IDNO);
    // The folder the installer proposes, as a user sees it. A file held open there keeps the
    // progress dialog up long enough to be drawn.
    HWND folder = shoot(IsFolderDialog, "folder");
    if (!folder) return Fail("no folder dialog");
    const std::optional<std::string> proposed = ItemText(folder, IDC_FOLDER_EDIT);
    if (!proposed || proposed->empty()) return Fail("the folder dialog proposes no folder");
    const std::string target = *proposed;
    MakeFolders(target);
    WriteFileText(target + "\\Orvanta.htm", "");
    HANDLE held = CreateFileA((target + "\\Orvanta.htm").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    PostCommand(folder, IDOK);
    HWND box = WaitForMessageBox(installer);
    if (!box) return Fail("the held file did not stop the progress dialog");
    // Out of the way of the progress dialog, which it would cover.
    SetWindowPos(box, HWND_BOTTOM, 0, 600, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    if (!shoot(IsProgressDialog, "progress")) return Fail("no progress dialog");
    installer.Stop();
    CloseHandle(held);
    DeleteMachineValue(key, "");
    RemoveTree(target);
    RemoveTree(scratch);
    return 0;
}
