// Drives installers under Wine: starts them, finds their windows, reads texts, clicks, awaits the exit.
#ifndef TESTS_E2E_DRIVER_H
#define TESTS_E2E_DRIVER_H

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ids.h"
#include "text_recorder.h"

// The one conversion of the Windows side between UTF-8, the system's wide strings and a code
// page (CP_ACP: the system's ANSI code page, in which the stub reads and writes its texts).
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string InCodePage(const std::string& utf8, UINT codePage);

// Every wait of the tests is bounded by this (milliseconds), so a hung dialog fails a test.
const DWORD kWaitMs = 15000;

// The one wait of the tests: true as soon as done() holds, checked every periodMs; false when
// timeoutMs passed first.
bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs, DWORD periodMs = 20);

// A running installer; ended by force if it is still running when the test lets it go.
class Installer {
public:
    Installer() = default;
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;
    ~Installer();

    // Starts exe (a Windows path, UTF-8) in folder workingDir; false with a reason in error.
    // An installer still running from before is ended first.
    bool Start(const std::string& exe, const std::string& workingDir, std::string* error,
               const std::string& arguments = "");
    DWORD Pid() const { return info_.dwProcessId; }
    HANDLE Handle() const { return info_.hProcess; }
    bool Running() const;
    // The exit code, or -1 when the process did not end within timeoutMs.
    long WaitExit(DWORD timeoutMs = kWaitMs);
    // Ends the process by force if it still runs.
    void Stop();

private:
    PROCESS_INFORMATION info_ = {};
};

// Kinds of top-level window an installer shows.
bool IsWelcomeDialog(HWND window);
bool IsReplaceDialog(HWND window);
bool IsFolderDialog(HWND window);
bool IsProgressDialog(HWND window);
bool IsMessageBox(HWND window);
bool IsFolderBrowser(HWND window);
// The uninstaller's one question (IDD_UNINSTALL).
bool IsUninstallDialog(HWND window);

// The one window finder: the first visible top-level window of process pid (0: of any
// process) that matches now, or 0.
HWND FindTopWindow(DWORD pid, const std::function<bool(HWND)>& match);
HWND FindWindowOf(const Installer& installer, const std::function<bool(HWND)>& match);
// True when the window's class is className.
bool HasClass(HWND window, const wchar_t* className);

// The first visible top-level window of process pid that matches, within timeoutMs; 0 if
// none came (or the process ended first).
HWND WaitForWindow(const Installer& installer, const std::function<bool(HWND)>& match,
                   DWORD timeoutMs = kWaitMs);
// True once no window of the process matches, within timeoutMs.
bool WaitGone(const Installer& installer, const std::function<bool(HWND)>& match,
              DWORD timeoutMs = kWaitMs);
// True when no window of the process matches for the whole of periodMs.
bool StaysAbsent(const Installer& installer, const std::function<bool(HWND)>& match,
                 DWORD periodMs);

// Texts as the system's wide strings (UTF-16), read through the W functions (WM_GETTEXT sent
// with SendMessageW, LB_GETTEXT likewise), so an ANSI installer's texts come through the
// system's conversion and a Unicode installer's as they are; none when the window did not
// answer or the item does not exist.
std::optional<std::wstring> WideWindowText(HWND window);
std::optional<std::wstring> WideItemText(HWND dialog, int id);
std::vector<std::wstring> WideListRows(HWND list);
// One child window of a dialog as the user sees it: its id (-1 for none), class and text.
struct ChildText {
    int id;
    std::wstring className;
    std::wstring text;
    bool operator==(const ChildText& other) const {
        return id == other.id && className == other.className && text == other.text;
    }
};
// Every visible child window of window with a text (labels, buttons, fields), in the order of
// the window's template.
std::vector<ChildText> ChildTexts(HWND window);

// The same texts in UTF-8.
std::optional<std::string> WindowText(HWND window);
std::optional<std::string> ItemText(HWND dialog, int id);
std::optional<std::string> MessageBoxText(HWND box);
std::vector<std::string> ListRows(HWND list);
void SetItemText(HWND dialog, int id, const std::string& text);

// Posted, never sent: a command that opens a modal box would block the test otherwise.
void PostCommand(HWND dialog, int id);
void PostKey(HWND window, UINT virtualKey);

// The full paths of the modules loaded in the installer's process now (UTF-8).
std::vector<std::string> ModulePaths(const Installer& installer);

// Runs a command line to its end; its exit code, or -1 when it could not start or end in time.
long RunToEnd(const std::string& commandLine, DWORD timeoutMs = kWaitMs);

// A child window of window whose text is exactly text, or 0.
HWND FindChildWithText(HWND window, const std::string& text);

// Waits for a message box, checks nothing, returns it (0 on timeout).
HWND WaitForMessageBox(const Installer& installer, DWORD timeoutMs = kWaitMs);

// Files and folders (UTF-8 Windows paths).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
std::optional<std::string> ReadFileText(const std::string& path);  // whole file as bytes; none if unreadable
bool WriteFileText(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);
// The names in a folder, without "." and "..", sorted bytewise; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);
bool MakeFolders(const std::string& path);

// Makes link a symbolic link to target on the Unix side (both Windows paths). Wine shows such
// a link to a folder as a reparse point, as Windows shows a junction; Wine's own
// CreateSymbolicLink makes nothing. False when the link did not appear in time.
bool MakeUnixLink(const std::string& link, const std::string& target);

// A file or folder tree a test plants outside its scratch folder, removed when the guard goes,
// whatever the test's outcome.
class ScopedPath {
public:
    explicit ScopedPath(std::string path) : path_(std::move(path)) {}
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;
    ~ScopedPath();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Registry values, of the local machine unless root names another; a value that is absent
// reads as "no value".
bool SetMachineString(const std::string& key, const std::string& name, const std::string& value,
                      DWORD type = REG_SZ, HKEY root = HKEY_LOCAL_MACHINE);
bool DeleteMachineValue(const std::string& key, const std::string& name, HKEY root = HKEY_LOCAL_MACHINE);
bool ReadMachineString(const std::string& key, const std::string& name, std::string* value,
                       HKEY root = HKEY_LOCAL_MACHINE);

// Sets a registry value for one test and puts back what was there before, whatever the outcome.
class ScopedMachineValue {
public:
    ScopedMachineValue(std::string key, std::string name, HKEY root = HKEY_LOCAL_MACHINE);
    ScopedMachineValue(const ScopedMachineValue&) = delete;
    ScopedMachineValue& operator=(const ScopedMachineValue&) = delete;
    ~ScopedMachineValue();
    bool Set(const std::string& value, DWORD type = REG_SZ);
    bool Delete();

private:
    std::string key_, name_;
    HKEY root_;
    std::optional<std::string> previous_;
};

// Sets a variable of the test's own environment, which the installers it starts inherit, and
// puts back what was there before, whatever the outcome.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::string name_;
    std::optional<std::wstring> previous_;
};

// What the installers started while it lives write into a progress line (IDC_PROGRESS_TEXT),
// and when their progress dialogs open and close: text_recorder.dll (E2E_TEXT_RECORDER), set
// as a global hook, which the system loads into every process that has windows; only a
// process that inherited the recorder's variable writes to its file.
class TextRecorder {
public:
    // Records into file, a Windows path the test owns.
    explicit TextRecorder(const std::string& file);
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;
    ~TextRecorder();
    // Empty once the hook is set; why it is not otherwise.
    const std::string& Error() const { return error_; }
    // Everything recorded so far, in order: each text, and TEXT_RECORD_OPENED and
    // TEXT_RECORD_CLOSED where a progress dialog opened and went.
    std::vector<std::string> Records() const;

private:
    std::string file_;
    ScopedEnvironment variable_;
    HMODULE dll_ = nullptr;
    HHOOK hook_ = nullptr;
    std::string error_;
};

// One call Wine's relay trace shows: the function as "DLL.Name" (the DLL's name in capitals),
// its arguments (a string argument as its text, any other as Wine prints it, in hex) and the
// value it returned (hex).
struct RelayCall {
    std::string function;
    std::vector<std::string> arguments;
    std::string result;
};

// Wine's relay trace of the installers started while it lives, limited to the functions
// named (RelayInclude, e.g. "KERNEL32.CreateFileA;KERNEL32.MoveFileExA"). Wine writes a
// process's trace to the Unix standard error it inherited from the process that started it,
// not to the hStdError it was given, so the run script sends the group's standard error to a
// file (E2E_WINE_STDERR), which this reads back.
class RelayTrace {
public:
    explicit RelayTrace(const std::string& functions);
    RelayTrace(const RelayTrace&) = delete;
    RelayTrace& operator=(const RelayTrace&) = delete;
    // Empty when the trace can be read; why it cannot otherwise.
    const std::string& Error() const { return error_; }
    // The calls process pid made to the functions traced, in the order it made them; the
    // result is empty for a call that has not returned.
    std::vector<RelayCall> Calls(DWORD pid) const;

private:
    std::string file_;
    size_t start_ = 0;  // the trace file's size before this trace began
    ScopedEnvironment debug_;
    ScopedMachineValue include_;
    std::string error_;
};

// Environment of the run: where the packages are, and the optional fixtures.
std::string EnvOr(const char* name, const std::string& fallback);
// The Windows path (on Wine's Z: drive) of the Unix path in environment variable name.
std::string EnvPath(const char* name);
std::string PackagePath(const std::string& name);  // ...\<name>\Setup.exe
std::string SampleSetupPath();
std::string PackageSourcePath(const std::string& relative);  // a file of tests/packages/files
std::string BuiltProbePath();

#endif
