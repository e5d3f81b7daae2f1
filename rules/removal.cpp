// What an uninstall removes and in which order; pure, so host tests and fuzzers run it under sanitizers.
#include "removal.h"

#include "text.h"

bool ComposeEntryPath(SetupChar* out, unsigned capacity, const SetupChar* folder, const SetupChar* entry) {
    return FormatText(out, capacity, SETUP_T("%s%s"), folder, entry);
}

bool EveryFolderOnTheWay(SetupChar* path, unsigned folderLength, FolderCheck check, void* context) {
    const unsigned length = TextLength(path);
    // A folder's own last backslash is not the end of a folder below it.
    for (unsigned at = folderLength; at < length; ++at) {
        if (path[at] != '\\' || at == 0 || path[at - 1] == '\\') continue;
        path[at] = 0;
        const bool passed = check(context, path);
        path[at] = '\\';
        if (!passed) return false;
    }
    return true;
}

void ForEachListEntryBackward(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryLoader load,
                              EntryHandler use, void* context) {
    unsigned end = firstId;
    while (load(end, buffer, capacity) > 0) ++end;
    for (unsigned id = end; id > firstId;) {
        --id;
        if (load(id, buffer, capacity) > 0) use(context, buffer);
    }
}

namespace {

// Decimal digits of value behind the end of digits (which holds 11), the first one returned.
SetupChar* Decimal(SetupChar (&digits)[11], unsigned value) {
    unsigned at = CountOf(digits) - 1;
    digits[at] = 0;
    do {
        digits[--at] = SetupChar('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return digits + at;
}

}  // namespace

bool FormatSecondPhaseCommand(SetupChar* out, unsigned capacity, const SetupChar* program, unsigned handle,
                              const SetupChar* logPath, const SetupChar* folder) {
    SetupChar digits[11];
    bool whole = FormatText(out, capacity, SETUP_T("\"%s\" " SETUP_WAIT_SWITCH "%s /S"), program, Decimal(digits, handle));
    if (logPath[0] != 0) whole = whole && FormatText(out + TextLength(out), capacity - TextLength(out),
                                                     SETUP_T(" /LOG=\"%s\""), logPath);
    return whole && FormatText(out + TextLength(out), capacity - TextLength(out), SETUP_T(" /D=%s"), folder);
}

bool ReadWaitSwitch(const SetupChar* arguments, unsigned* handle) {
    const SetupChar* p = arguments;
    while (*p == ' ' || *p == '\t') ++p;
    static const char kName[] = SETUP_WAIT_SWITCH;
    for (const char* name = kName; *name != 0; ++name, ++p) {
        const SetupChar upper = *p >= 'a' && *p <= 'z' ? SetupChar(*p - 'a' + 'A') : *p;
        if (upper != *name) return false;
    }
    // 32-bit arithmetic alone: the stub links no runtime library for wider division.
    unsigned value = 0;
    const SetupChar* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = unsigned(*p - '0');
        if (value > (0xFFFFFFFFu - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (p == digits || (*p != 0 && *p != ' ' && *p != '\t')) return false;
    *handle = value;
    return true;
}
