// Package rules; pure, so host tests and fuzzers run them under sanitizers.
#include "rules.h"

#include "text.h"

bool MapResourceName(const SetupChar* fileName, SetupChar* out, unsigned capacity) {
    // A cut name is mapped too; out needs room for at least the NUL, or the loop would start on
    // characters never written.
    bool whole = CopyText(out, capacity, fileName);
    for (SetupChar* p = out; *p != 0; ++p) {
        switch (*p) {
            case ' ': case '\'': case '+': case ',': case '-':
            case '.': case ':': case ';': case '\\':
                *p = '_';
                break;
            default:
                break;
        }
    }
    return whole;
}

bool FormatPartialName(SetupChar* out, unsigned capacity, const SetupChar* target, unsigned run, unsigned attempt) {
    static const char kHex[] = "0123456789abcdef";
    // Twelve bits fill the three digits: run 0x123 and attempt 5 give 0x1235, cut to 0x235, so the
    // suffix is "~235". Attempts 0 to 15 of one run never share a name.
    const unsigned value = (run * kPartialTries + attempt) & 0xFFF;
    // A char may be negative: in a braced list of UTF-16 units it is a narrowing, which clang refuses.
    const SetupChar suffix[kPartialSuffixLength + 1] = {'~', SetupChar(kHex[value >> 8]), SetupChar(kHex[(value >> 4) & 15]),
                                                        SetupChar(kHex[value & 15]), 0};
    return FormatText(out, capacity, SETUP_T("%s%s"), target, suffix);
}

// Where the folders below a path's root begin: behind "X:\" or "\\server\share\"; 0 for
// any other path, whose levels are all its own.
static unsigned FolderRootLength(const SetupChar* path) {
    // Each test runs only if the one before it held, so a shorter path is never read behind its
    // NUL.
    if (path[0] != 0 && path[1] == ':' && path[2] == '\\') return 3;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    unsigned at = 2, separators = 0;
    for (; path[at] != 0; ++at)
        if (path[at] == '\\' && ++separators == 2) return at + 1;
    // A share with nothing behind it is all root: the caller finds the NUL there and reports no
    // level.
    return at;
}

void ForEachFolderLevel(SetupChar* path, FolderLevelHandler use, void* context) {
    const unsigned root = FolderRootLength(path);
    if (path[root] == 0) return;
    for (unsigned at = root;; ++at) {
        const SetupChar c = path[at];
        // A separator right behind another ends no new folder, so "C:\A\" and "C:\A\\" both give
        // "C:\A" once; at > 0 keeps path[-1] from being read.
        if ((c == '\\' || c == 0) && at > 0 && path[at - 1] != '\\') {
            path[at] = 0;
            use(context, path);
            path[at] = c;
        }
        if (c == 0) return;
    }
}

void CutAfterLastSeparator(SetupChar* path) {
    unsigned end = TextLength(path);
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != ':') --end;
    path[end] = 0;
}

bool EnsureTrailingBackslash(SetupChar* path, unsigned capacity) {
    unsigned length = TextLength(path);
    if (length > 0 && path[length - 1] == '\\') return true;
    // Room for the backslash and the NUL.
    if (length + 2 > capacity) return false;
    path[length] = '\\';
    path[length + 1] = 0;
    return true;
}

SetupChar* TakeRow(SetupChar** cursor) {
    SetupChar* row = *cursor;
    // The cursor stays where it is, so later calls return 0 as well.
    if (*row == 0 || *row == '\n') return 0;
    SetupChar* end = row;
    while (*end != 0 && *end != '\n') ++end;
    if (*end == '\n') {
        *end = 0;
        *cursor = end + 1;
    } else {
        *cursor = end;
    }
    return row;
}

void ForEachListEntry(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryLoader load,
                      EntryHandler use, void* context) {
    // Each load writes into the same buffer, so use must copy whatever it wants to keep.
    for (unsigned id = firstId; load(id, buffer, capacity) > 0; ++id) use(context, buffer);
}
