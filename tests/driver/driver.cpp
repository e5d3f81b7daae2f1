// Drives installers under Wine: window finding, texts, commands, files and registry for the tests.
#include "driver.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Lets a test drive another process through its windows and check what it leaves behind. An
// Installer starts the program, the window predicates and polling waits find its dialogs, and the
// text and command helpers read and operate their controls. Strings are UTF-8 at most of the
// interface and become UTF-16 at the Win32 calls. Scoped objects change the registry, the
// environment or the file system and undo it when destroyed, so they must outlive the program
// under test. TextRecorder and RelayTrace collect what a program did, and work for programs
// started after them.
std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return "";
    int n = WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), &out[0], n, nullptr, nullptr);
    return out;
}

bool HasItem(HWND window, int id) { return GetDlgItem(window, id) != nullptr; }

bool IsDialogClass(HWND window) { return HasClass(window, L"#32770"); }

// Carries the query through EnumWindows to VisitWindow and the answer back. It points at the
// caller's predicate, so it must not outlive the call.
struct Search {
    DWORD pid;
    const std::function<bool(HWND)>* match;
    HWND found;
};

// FALSE ends the enumeration at the first match. The caller's predicate runs last, so it sees
// visible windows of the wanted process alone; a pid of 0 accepts windows of every process.
BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    Search* search = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if ((search->pid == 0 || pid == search->pid) && IsWindowVisible(window) && (*search->match)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Wine's message box: the icon control is 1088, which no dialog of the installer has.
const int kMessageBoxIcon = 1088;

}  // namespace

// The length is passed explicitly, so the count has no terminator in it and zeros inside the text
// survive. Empty text returns early because the conversion refuses a length of 0.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], n);
    return out;
}

std::string Utf8(const std::wstring& wide) { return Narrow(wide, CP_UTF8); }

// Goes through UTF-16; a character the code page lacks becomes whatever substitute the system
// picks.
std::string InCodePage(const std::string& utf8, UINT codePage) { return Narrow(Wide(utf8), codePage); }

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep.
bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD periodMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 0x20, 32 ms.
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(periodMs);
    }
}

HWND FindTopWindow(DWORD pid, const std::function<bool(HWND)>& match) {
    Search search{pid, &match, nullptr};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The comparison is exact, case included; a class name over 63 characters is cut and would not
// match.
bool HasClass(HWND window, const wchar_t* className) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return std::wstring(name) == className;
}

Installer::~Installer() { Stop(); }

// May be called repeatedly: clearing info_ at the end makes the next call return at once, and
// closes no handle twice.
void Installer::Stop() {
    if (!info_.hProcess) return;
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        // TerminateProcess returns before the process is gone, so this waits, within a bound, for
        // it to end.
        WaitForSingleObject(info_.hProcess, kWaitMs);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    info_ = {};
}

bool Installer::Start(const std::string& exe, const std::string& workingDir, std::string* error,
                      const std::string& arguments) {
    // Ends an earlier process first; otherwise its handles in info_ would be overwritten and lost.
    Stop();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // No application name is passed below, so the system takes the program from the first token;
    // the quotes keep a path with spaces in one piece. CreateProcessW may write into the command
    // line, hence a buffer of our own.
    std::wstring command = L"\"" + Wide(exe) + L"\"";
    if (!arguments.empty()) command += L" " + Wide(arguments);
    std::wstring dir = Wide(workingDir);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &startup, &info_)) {
        *error = "cannot start " + exe + ": error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

// A wait of 0 ms only asks for the state and does not block.
bool Installer::Running() const {
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// Gives -1 when no process was started or it outlives the timeout. The handle stays open, so the
// wait can be repeated; Stop closes it.
long Installer::WaitExit(DWORD timeoutMs) {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return (long)code;
}

// This and the predicates below tell dialogs apart by the controls they hold, not by caption, so
// they do not depend on the wording of any text.
bool IsMessageBox(HWND w) { return IsDialogClass(w) && HasItem(w, kMessageBoxIcon); }
bool IsWelcomeDialog(HWND w) { return IsDialogClass(w) && HasItem(w, IDC_NOTICE_LIST) && !IsMessageBox(w); }
bool IsReplaceDialog(HWND w) {
    // A message box with Yes and No buttons has both ids too, hence the last condition. The
    // uninstall dialog also passes this test; IsUninstallDialog is what tells it apart.
    return IsDialogClass(w) && HasItem(w, IDYES) && HasItem(w, IDNO) && !IsMessageBox(w);
}
bool IsFolderDialog(HWND w) {
    return IsDialogClass(w) && HasItem(w, IDC_FOLDER_EDIT) && HasItem(w, IDC_BROWSE);
}
bool IsProgressDialog(HWND w) {
    return IsDialogClass(w) && HasItem(w, IDC_PROGRESS_TEXT) && !IsMessageBox(w);
}
bool IsUninstallDialog(HWND w) {
    return IsDialogClass(w) && HasItem(w, IDC_UNINSTALL_TEXT) && HasItem(w, IDYES) && HasItem(w, IDNO);
}
bool IsFolderBrowser(HWND w) {
    // The browser is the system's own dialog, so it is known by a tree view among its direct
    // children.
    return IsDialogClass(w) && FindWindowExW(w, nullptr, L"SysTreeView32", nullptr) != nullptr;
}

HWND FindWindowOf(const Installer& installer, const std::function<bool(HWND)>& match) {
    return FindTopWindow(installer.Pid(), match);
}

// Null means that the time ran out or that the process ended first; Running tells which.
HWND WaitForWindow(const Installer& installer, const std::function<bool(HWND)>& match,
                   DWORD timeoutMs) {
    HWND found = nullptr;
    // A process that ended shows nothing more: no need to wait out the bound.
    PollUntil([&] { return (found = FindWindowOf(installer, match)) != nullptr || !installer.Running(); },
              timeoutMs);
    return found;
}

// A hidden window counts as gone, since the search skips invisible ones, and so do the windows of
// a process that ended.
bool WaitGone(const Installer& installer, const std::function<bool(HWND)>& match,
              DWORD timeoutMs) {
    return PollUntil([&] { return FindWindowOf(installer, match) == nullptr; }, timeoutMs);
}

// Success takes the whole period; a window that appears ends the wait early with false.
bool StaysAbsent(const Installer& installer, const std::function<bool(HWND)>& match,
                 DWORD periodMs) {
    return !PollUntil([&] { return FindWindowOf(installer, match) != nullptr; }, periodMs);
}

HWND WaitForMessageBox(const Installer& installer, DWORD timeoutMs) {
    return WaitForWindow(installer, IsMessageBox, timeoutMs);
}

// No value means the window did not answer within the bound, which is different from an empty
// text.
std::optional<std::wstring> WideWindowText(HWND window) {
    // Not SMTO_ABORTIFHUNG: a program busy for a few seconds at its first start (font caches)
    // counts as hung there, and the read would give up at once instead of within the bound.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWaitMs, &length))
        return std::nullopt;
    // One unit more than the length, for the terminator WM_GETTEXT writes. For a text of 5 the
    // buffer has 6 units and the second reply is 5.
    std::wstring text(length + 1, L'\0');
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), (LPARAM)&text[0], SMTO_NORMAL, kWaitMs,
                             &length))
        return std::nullopt;
    // The second reply counts what was really copied, so a text that shrank between the two
    // messages leaves no zeros at its end.
    text.resize(length);
    return text;
}

std::optional<std::wstring> WideItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return std::nullopt;
    return WideWindowText(item);
}

// These sends have no time limit, so the list's program must be handling messages. The system
// carries the row texts across processes, as it does for standard list box messages.
std::vector<std::wstring> WideListRows(HWND list) {
    std::vector<std::wstring> rows;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // An LB_ERR count is -1, so the loop does not run and the result is empty.
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        // An empty row or an error still gets one unit, room for the terminator.
        std::wstring row(length > 0 ? size_t(length) + 1 : 1, L'\0');
        LRESULT got = SendMessageW(list, LB_GETTEXT, i, (LPARAM)&row[0]);
        row.resize(got > 0 ? size_t(got) : 0);
        rows.push_back(row);
    }
    return rows;
}

namespace {
// Runs for nested children as well as direct ones. Hidden controls and those with an empty or
// unreadable text are left out, and TRUE keeps the enumeration going past them.
BOOL CALLBACK AddChildText(HWND child, LPARAM context) {
    auto* texts = reinterpret_cast<std::vector<ChildText>*>(context);
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    const std::optional<std::wstring> text = WideWindowText(child);
    // A control without an id has -1 in an extended template and 0xFFFF in a plain one: -1 both.
    const int id = GetDlgCtrlID(child) == 0xFFFF ? -1 : GetDlgCtrlID(child);
    if (IsWindowVisible(child) && text && !text->empty()) texts->push_back({id, name, *text});
    return TRUE;
}
}  // namespace

std::vector<ChildText> ChildTexts(HWND window) {
    std::vector<ChildText> texts;
    EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::optional<std::string> WindowText(HWND window) {
    const std::optional<std::wstring> text = WideWindowText(window);
    if (!text) return std::nullopt;
    return Utf8(*text);
}

std::optional<std::string> ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return std::nullopt;
    return WindowText(item);
}

// The system gives the text control of a message box the id 0xFFFF.
std::optional<std::string> MessageBoxText(HWND box) { return ItemText(box, 0xFFFF); }

std::vector<std::string> ListRows(HWND list) {
    std::vector<std::string> rows;
    for (const std::wstring& row : WideListRows(list)) rows.push_back(Utf8(row));
    return rows;
}

// Reports nothing when the control is missing or slow; a test that depends on the text can read it
// back with ItemText.
void SetItemText(HWND dialog, int id, const std::string& text) {
    std::wstring wide = Wide(text);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, (LPARAM)wide.c_str(),
                        SMTO_NORMAL, kWaitMs, &result);
}

// Posted, not sent: the handler may open a modal dialog, and a send would not return until that
// dialog closed.
void PostCommand(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// The key state of the keyboard does not change; the window just gets the two messages.
void PostKey(HWND window, UINT virtualKey) {
    PostMessageW(window, WM_KEYDOWN, virtualKey, 1);
    // A repeat count of 1 with the two top bits set: the key was down and is now released.
    PostMessageW(window, WM_KEYUP, virtualKey, 0xC0000001);
}

// The command line is taken whole, so the caller quotes the program's path. The result is -1 when
// the program cannot start or does not end in time.
long RunToEnd(const std::string& commandLine, DWORD timeoutMs) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring command = Wide(commandLine);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info))
        return -1;
    long code = -1;
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(info.hProcess, &exitCode);
        code = (long)exitCode;
    } else {
        // A program that overstays is ended with code 99, but the caller still gets -1.
        TerminateProcess(info.hProcess, 99);
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return code;
}

namespace {
struct ChildSearch {
    std::string text;
    HWND found;
};
BOOL CALLBACK VisitChild(HWND child, LPARAM context) {
    ChildSearch* search = reinterpret_cast<ChildSearch*>(context);
    // Compared as optionals, so a child whose text cannot be read matches nothing, not even an
    // empty search text.
    if (WindowText(child) == std::optional<std::string>(search->text)) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

// Returns the first match in enumeration order, nested children included, or null.
HWND FindChildWithText(HWND window, const std::string& text) {
    ChildSearch search{text, nullptr};
    EnumChildWindows(window, VisitChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // The failure value has every bit set, the directory bit among them, so it is ruled out before
    // a bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// No value means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFileText(const std::string& path) {
    // Sharing for writing lets a file be read while another program still has it open to write, as
    // a trace that is still growing may be.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool WriteFileText(const std::string& path, const std::string& bytes) {
    // Replaces an existing file's contents whole.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Empties the folder depth first, because RemoveDirectoryW takes empty folders only. Failures are
// not reported: what cannot be deleted stays, and so do the folders above it.
void RemoveTree(const std::string& path) {
    std::wstring root = Wide(path);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((root + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Without this the recursion would enter the folder itself and then its parent.
            if (name == L"." || name == L"..") continue;
            std::wstring child = root + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(Utf8(child));
            } else {
                // A read-only file cannot be deleted until that attribute is cleared.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(root.c_str());
}

// Looks at what the path is now, not at construction, so it may be made later as a file or as a
// folder. Where nothing exists both calls just fail.
ScopedPath::~ScopedPath() {
    if (FolderExists(path_)) {
        RemoveTree(path_);
    } else {
        SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(path_).c_str());
    }
}

// A missing folder and an empty one both give an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The order of enumeration depends on the file system; sorting by bytes lets tests compare
    // whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The Unix path of a Windows path, through Wine's own export; "" where there is none.
static std::string UnixPath(const std::string& path) {
    typedef char* (CDECL * ToUnix)(const WCHAR*);
    // Through void*: the export's type is not FARPROC's.
    static const ToUnix toUnix =
        (ToUnix)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    // The export exists under Wine alone.
    if (!toUnix) return "";
    char* unix = toUnix(Wide(path).c_str());
    if (!unix) return "";
    std::string result = unix;
    // The export allocates its result on the process heap and leaves the freeing to its caller.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool MakeUnixLink(const std::string& link, const std::string& target) {
    const std::string unixLink = UnixPath(link), unixTarget = UnixPath(target);
    // An empty path means the translation failed, and ln would be given an empty name.
    if (unixLink.empty() || unixTarget.empty()) return false;
    // Wine starts a Unix program as it starts a Windows one, but cannot wait for it: the
    // link's arrival is what counts.
    std::wstring command = L"/bin/ln -s -n \"" + Wide(unixTarget) + L"\" \"" + Wide(unixLink) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(L"Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return PollUntil([&] { return GetFileAttributesW(Wide(link).c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Makes missing parents too. An existing folder makes the call return an error, which FolderExists
// turns into success; a file of that name remains a failure.
bool MakeFolders(const std::string& path) {
    return SHCreateDirectoryExW(nullptr, Wide(path).c_str(), nullptr) == ERROR_SUCCESS ||
           FolderExists(path);
}

// Creates the key when it is absent. An empty name means the key's default value.
bool SetMachineString(const std::string& key, const std::string& name, const std::string& value,
                      DWORD type, HKEY root) {
    HKEY handle;
    if (RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    std::wstring data = Wide(value);
    // The size is in bytes and includes the terminator: "abc" is (3 + 1) * 2 = 8.
    LONG result = RegSetValueExW(handle, name.empty() ? nullptr : Wide(name).c_str(), 0, type,
                                 (const BYTE*)data.c_str(), DWORD((data.size() + 1) * 2));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

// True means the value is not there afterwards, so one that was absent already counts as deleted.
bool DeleteMachineValue(const std::string& key, const std::string& name, HKEY root) {
    // A key without its default value still reads as an empty string through
    // RegQueryValue: deleting the default value means deleting the (leaf) key.
    if (name.empty()) {
        // RegDeleteKeyW refuses a key that has subkeys, and the result is then false.
        LONG result = RegDeleteKeyW(root, Wide(key).c_str());
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    HKEY handle;
    // A key that will not open counts as holding no such value.
    if (RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return true;
    LONG result = RegDeleteValueW(handle, name.empty() ? nullptr : Wide(name).c_str());
    RegCloseKey(handle);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// On failure *value is left as it was. Data that does not fit the buffer is a failure, not a cut
// string.
bool ReadMachineString(const std::string& key, const std::string& name, std::string* value, HKEY root) {
    wchar_t data[2048] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(root, Wide(key).c_str(), name.empty() ? nullptr : Wide(name).c_str(), RRF_RT_REG_SZ, nullptr,
                     data, &size) != ERROR_SUCCESS)
        return false;
    *value = Utf8(data);
    return true;
}

// Remembers the value as found, before a test changes it, for the destructor to put back.
ScopedMachineValue::ScopedMachineValue(std::string key, std::string name, HKEY root)
    : key_(std::move(key)), name_(std::move(name)), root_(root) {
    std::string value;
    if (ReadMachineString(key_, name_, &value, root_)) previous_ = value;
}

ScopedMachineValue::~ScopedMachineValue() {
    if (previous_) SetMachineString(key_, name_, *previous_, REG_SZ, root_);
    else DeleteMachineValue(key_, name_, root_);
}

bool ScopedMachineValue::Set(const std::string& value, DWORD type) {
    return SetMachineString(key_, name_, value, type, root_);
}

bool ScopedMachineValue::Delete() { return DeleteMachineValue(key_, name_, root_); }

// Programs started while this object lives inherit the new value.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    const std::wstring wideName = Wide(name_);
    // Asked with no buffer, the call counts the terminator: for "abc" it gives 4. The second call
    // returns 3, and the resize drops the extra unit.
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length > 0) {
        std::wstring previous(length, L'\0');
        previous.resize(GetEnvironmentVariableW(wideName.c_str(), &previous[0], length));
        previous_ = previous;
    }
    SetEnvironmentVariableW(wideName.c_str(), Wide(value).c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    // A null value removes the variable, which is how one that did not exist before is restored.
    SetEnvironmentVariableW(Wide(name_).c_str(), previous_ ? previous_->c_str() : nullptr);
}

namespace {

// The lines of a file, without their line ends; none when it cannot be read.
std::vector<std::string> FileLines(const std::string& path, size_t from = 0) {
    std::vector<std::string> lines;
    const std::string text = ReadFileText(path).value_or("");
    for (size_t start = from; start < text.size();) {
        // A last line without a line end gives npos, which min turns into the end of the text. So
        // "a\r\nb" gives "a" and "b", and a final line end adds no empty line.
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The member variable_ puts the record file's name into the environment first, so programs started
// from here on inherit it.
TextRecorder::TextRecorder(const std::string& file) : file_(file), variable_(Utf8(TEXT_RECORD_VARIABLE), file) {
    // Records of an earlier run must not mix with this one's.
    DeleteFileW(Wide(file_).c_str());
    const std::string dll = EnvPath("E2E_TEXT_RECORDER");
    // Loaded here only to name it in the hook: another process loads it by the path it was
    // loaded from here.
    dll_ = LoadLibraryW(Wide(dll).c_str());
    HOOKPROC procedure = dll_ ? (HOOKPROC)(void*)GetProcAddress(dll_, TEXT_RECORD_HOOK) : nullptr;
    // Thread 0 hooks all threads of the desktop, which is how the library gets into other
    // processes. This kind of hook runs after a window procedure has handled a message.
    if (procedure) hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, procedure, dll_, 0);
    // One check covers a library that did not load, an export that was not found and a hook that
    // was refused.
    if (!hook_) error_ = "cannot set the hook of " + dll + ": error " + std::to_string(GetLastError());
}

TextRecorder::~TextRecorder() {
    // The hook goes before the library that holds its procedure.
    if (hook_) UnhookWindowsHookEx(hook_);
    if (dll_) FreeLibrary(dll_);
    DeleteFileW(Wide(file_).c_str());
}

std::vector<std::string> TextRecorder::Records() const { return FileLines(file_); }

namespace {

// Wine prints a string argument as its address and the text in quotes, with C escapes: an
// ANSI string's other bytes as \xHH, a wide string's (L"...") other units as \HHHH. The text
// comes back as the bytes of the ANSI string, or a wide string in UTF-8.
std::string RelayArgument(const std::string& argument) {
    const size_t quote = argument.find('"');
    // Numbers and bare addresses have no quoted text and come back unchanged.
    if (quote == std::string::npos || argument.size() < quote + 2 || argument.back() != '"') return argument;
    const bool wide = quote > 0 && argument[quote - 1] == 'L';
    const auto hexAt = [&](size_t at, size_t digits) {
        // At least one character must follow the digits, because the closing quote is the last
        // one.
        if (at + digits >= argument.size()) return false;
        for (size_t i = at; i < at + digits; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(argument[i]))) return false;
        return true;
    };
    std::wstring units;
    std::string bytes;
    // Stops before the closing quote. In 0041A000 "a\xe9b" the loop yields the bytes 61, E9 and
    // 62, and the address in front is dropped.
    for (size_t i = quote + 1; i + 1 < argument.size(); ++i) {
        unsigned value = static_cast<unsigned char>(argument[i]);
        if (argument[i] == '\\' && i + 2 < argument.size()) {
            // Where a wide string's unit is written \xHHHH (older Wine) the x is skipped too.
            const size_t x = argument[i + 1] == 'x' ? i + 2 : i + 1;
            const size_t digits = wide ? 4 : 2;
            // An ANSI escape counts as hex only with its x. Anything else is a one-letter escape,
            // where an escaped quote or backslash stands for itself.
            if ((wide || x == i + 2) && hexAt(x, digits)) {
                value = unsigned(std::stoul(argument.substr(x, digits), nullptr, 16));
                // Moves to the last digit; the loop's own step then passes it.
                i = x + digits - 1;
            } else {
                const char next = argument[++i];
                value = static_cast<unsigned char>(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
            }
        }
        if (wide) units += wchar_t(value);
        else bytes += char(value);
    }
    return wide ? Utf8(units) : bytes;
}

// "DLL.Name" with the DLL's name in capitals: Wine names it as the caller loaded it, so a call
// through GetProcAddress(GetModuleHandle("user32.dll"), ...) shows as user32.Name.
std::string RelayFunction(std::string function) {
    // Call and return lines are matched by this name, so both must be spelled alike.
    for (size_t i = 0; i < function.size() && function[i] != '.'; ++i)
        function[i] = char(std::toupper(static_cast<unsigned char>(function[i])));
    return function;
}

// The arguments between the parentheses, split at the commas outside quotes.
std::vector<std::string> RelayArguments(const std::string& list) {
    // From 00000000,0041A000 "a,b",1 come three arguments: 00000000, then a,b and then 1.
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // An escape is copied as a pair, so an escaped quote does not end the string;
        // RelayArgument decodes it later.
        if (quoted && c == '\\' && i + 1 < list.size()) {
            current += c;
            current += list[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            arguments.push_back(RelayArgument(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty list leaves nothing here and gives no arguments.
    if (!current.empty()) arguments.push_back(RelayArgument(current));
    return arguments;
}

}  // namespace

// The file's size at this moment is kept in start_, so Calls skips whatever was traced earlier.
// Programs must be started after this, to inherit WINEDEBUG and to find the function filter in the
// registry.
RelayTrace::RelayTrace(const std::string& functions)
    : file_(EnvPath("E2E_WINE_STDERR")),
      start_(ReadFileText(file_).value_or("").size()),
      debug_("WINEDEBUG", "+pid,+relay"),
      include_("Software\\Wine\\Debug", "RelayInclude", HKEY_CURRENT_USER) {
    if (!FileExists(file_)) error_ = "no file of the Wine trace: E2E_WINE_STDERR names " + file_;
    else if (!include_.Set(functions)) error_ = "cannot set RelayInclude";
}

// Calls come in the order they were made. One that had not returned when the file was read keeps
// an empty result.
std::vector<RelayCall> RelayTrace::Calls(DWORD pid) const {
    // "PPPP:TTTT:Call DLL.Name(arguments) ret=CALLER" and, once it returned,
    // "PPPP:TTTT:Ret  DLL.Name() retval=VALUE ret=CALLER", the ids in hex; the calls of each
    // thread nest.
    char prefix[16];
    // At least four hex digits, padded with zeros: process 0x2c is looked for as "002c:".
    std::snprintf(prefix, sizeof prefix, "%04lx:", (unsigned long)pid);
    std::vector<RelayCall> calls;
    // Holds indexes, not pointers, since calls may move its elements as it grows.
    std::vector<std::pair<std::string, size_t>> open;  // (thread, call) not yet returned
    const size_t prefixLength = std::strlen(prefix);
    for (const std::string& line : FileLines(file_, start_)) {
        if (line.compare(0, prefixLength, prefix) != 0) continue;
        const size_t threadEnd = line.find(':', prefixLength);
        if (threadEnd == std::string::npos) continue;
        const std::string thread = line.substr(prefixLength, threadEnd - prefixLength);
        const std::string rest = line.substr(threadEnd + 1);
        // Entry points and TLS callbacks are traced as calls too, named in words.
        if (rest.compare(0, 5, "Call ") == 0 && rest.compare(5, 6, "PE DLL") != 0 &&
            rest.compare(5, 12, "TLS callback") != 0) {
            // The last ") ret=" is the real end, because a string argument may contain the same
            // characters.
            const size_t from = rest.find('('), to = rest.rfind(") ret=");
            if (from == std::string::npos || to == std::string::npos || to < from) continue;
            open.push_back({thread, calls.size()});
            calls.push_back({RelayFunction(rest.substr(5, from - 5)), RelayArguments(rest.substr(from + 1, to - from - 1)), ""});
        } else if (rest.compare(0, 5, "Ret  ") == 0) {
            // Window procedures return through lines of their own too.
            const std::string function = RelayFunction(rest.substr(5, rest.find('(', 5) - 5));
            const size_t value = rest.find("retval=");
            // Searched from the newest back, so in a recursive function a return closes the
            // innermost open call. Threads interleave in the file, hence the check of the thread.
            // A return that fits no open call is ignored.
            for (size_t i = open.size(); i-- > 0;) {
                if (open[i].first != thread || calls[open[i].second].function != function) continue;
                if (value != std::string::npos)
                    calls[open[i].second].result = rest.substr(value + 7, rest.find(' ', value) - value - 7);
                // Only the matched entry goes; calls opened after it stay open.
                open.erase(open.begin() + long(i));
                break;
            }
        }
    }
    return calls;
}

// Empty when no snapshot can be taken, as for a process that has ended.
std::vector<std::string> ModulePaths(const Installer& installer) {
    std::vector<std::string> paths;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, installer.Pid());
    if (snapshot == INVALID_HANDLE_VALUE) return paths;
    MODULEENTRY32W module = {};
    // Module32FirstW fails unless the size is set.
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module))
        paths.push_back(Utf8(module.szExePath));
    CloseHandle(snapshot);
    return paths;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    wchar_t value[4096];
    DWORD length = GetEnvironmentVariableW(Wide(name).c_str(), value, 4096);
    // Unset and empty both give 0. A value too long for the buffer gives the size it needs, and
    // the fallback is used instead of a cut value.
    if (length == 0 || length >= 4096) return fallback;
    return Utf8(value);
}

// An unset variable gives a path that names it, such as Z:\nonexistent\E2E_PROBE, so a test that
// fails on the path shows which setting is absent.
std::string EnvPath(const char* name) {
    // Wine's Z: drive is the Unix root.
    std::string path = "Z:" + EnvOr(name, "/nonexistent/" + std::string(name));
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string PackagePath(const std::string& name) {
    return EnvPath("E2E_PACKAGES") + "\\" + name + "\\Setup.exe";
}
std::string SampleSetupPath() { return EnvPath("E2E_SAMPLE_SETUP"); }
std::string PackageSourcePath(const std::string& relative) {
    std::string path = EnvPath("E2E_PACKAGE_FILES") + "\\" + relative;
    // EnvPath has converted its own part; relative may still come with forward slashes.
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
std::string BuiltProbePath() { return EnvPath("E2E_PROBE"); }
