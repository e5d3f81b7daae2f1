// The launch as the desktop's user: the shell's automation object of the desktop window opens the program.
#include "shell_launch.h"

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>

#include "setup_state.h"
#include "system_dlls.h"
#include "text.h"

// The identities the route asks for, written here: uuid.lib would be one more library for a
// stub that links none.
static const GUID kShellWindowsClass = {0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
static const IID kShellWindows = {0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
static const IID kServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
static const GUID kTopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
static const IID kShellBrowser = {0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID kDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID kShellFolderViewDual = {0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
static const IID kShellDispatch2 = {0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};

typedef HRESULT(WINAPI* ComInitFn)(LPVOID);
typedef HRESULT(WINAPI* CreateFn)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
typedef BSTR(WINAPI* AllocFn)(const OLECHAR*);

static void Release(IUnknown* object) {
    if (object != 0) object->Release();
}

// A text as the shell's automation takes it; 0 when it does not convert whole.
static BSTR Automation(AllocFn alloc, const SetupChar* text) {
#ifdef UNICODE
    return alloc(text);
#else
    WCHAR units[SETUP_FOLDER_CAPACITY];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, units, CountOf(units)) == 0) return 0;
    return alloc(units);
#endif
}

// The route the platform documents for starting a program unelevated from an elevated one;
// each step names itself in the log line when it is the one that fails. The objects are
// released; the strings are left to the process's end, a moment later.
static const SetupChar* OpenThroughShell() {
    if (GetShellWindow() == 0) return SETUP_T("the desktop has no shell window");
    HMODULE ole = LoadSystemDll(SETUP_T("ole32.dll"));
    HMODULE automation = LoadSystemDll(SETUP_T("oleaut32.dll"));
    if (ole == 0 || automation == 0) return SETUP_T("ole32 or oleaut32 did not load");
    FARPROC init = GetProcAddress(ole, "CoInitialize"), create = GetProcAddress(ole, "CoCreateInstance");
    FARPROC alloc = GetProcAddress(automation, "SysAllocString");
    if (init == 0 || create == 0 || alloc == 0) return SETUP_T("ole32 or oleaut32 lacks a function");
    if (FAILED(((ComInitFn)(void*)init)(0))) return SETUP_T("COM did not start");

    const SetupChar* failed = SETUP_T("the shell's window list is not available");
    IShellWindows* windows = 0;
    IDispatch* desktop = 0;
    IServiceProvider* services = 0;
    IShellBrowser* browser = 0;
    IShellView* view = 0;
    IDispatch* background = 0;
    IShellFolderViewDual* folderView = 0;
    IDispatch* application = 0;
    IShellDispatch2* shell = 0;
    VARIANT none = {}, location = {}, folder = {}, show = {};
    long window = 0;
    if (FAILED(((CreateFn)(void*)create)(kShellWindowsClass, 0, CLSCTX_ALL, kShellWindows, (void**)&windows)))
        goto done;
    failed = SETUP_T("the shell's window list has no desktop");
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    if (windows->FindWindowSW(&location, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop) != S_OK ||
        desktop == 0)
        goto done;
    failed = SETUP_T("the desktop has no shell browser");
    if (FAILED(desktop->QueryInterface(kServiceProvider, (void**)&services)) ||
        FAILED(services->QueryService(kTopLevelBrowser, kShellBrowser, (void**)&browser)))
        goto done;
    failed = SETUP_T("the desktop's view has no automation object");
    if (FAILED(browser->QueryActiveShellView(&view)) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, kDispatch, (void**)&background)) ||
        FAILED(background->QueryInterface(kShellFolderViewDual, (void**)&folderView)))
        goto done;
    failed = SETUP_T("the desktop's shell has no IShellDispatch2");
    if (FAILED(folderView->get_Application(&application)) || application == 0 ||
        FAILED(application->QueryInterface(kShellDispatch2, (void**)&shell)))
        goto done;
    {
        failed = SETUP_T("the program's path does not fit");
        // The path is not quoted: the shell takes it as one file name.
        if (!FormatText(SetupState.LaunchCommand, CountOf(SetupState.LaunchCommand), SETUP_T("%s%s"),
                        SetupState.InstallDir, SetupState.MainExeName))
            goto done;
        BSTR file = Automation((AllocFn)(void*)alloc, SetupState.LaunchCommand);
        folder.vt = VT_BSTR;
        folder.bstrVal = Automation((AllocFn)(void*)alloc, SetupState.InstallDir);
        show.vt = VT_I4;
        show.lVal = SW_SHOWNORMAL;
        failed = SETUP_T("the shell did not start the program");
        if (file != 0 && folder.bstrVal != 0 && SUCCEEDED(shell->ShellExecute(file, none, folder, none, show)))
            failed = 0;
    }
done:
    Release(shell);
    Release(application);
    Release(folderView);
    Release(background);
    Release(view);
    Release(browser);
    Release(services);
    Release(desktop);
    Release(windows);
    return failed;
}

void LaunchAsDesktopUser() {
    const SetupChar* failed = OpenThroughShell();
    if (failed == 0) return;
    SetupChar line[SETUP_CAPTION_CAPACITY];
    FormatText(line, CountOf(line), SETUP_T("The program was not started as the desktop's user: %s"), failed, 0);
    LogOnly(line);
}
