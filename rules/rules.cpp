// Package rules; pure, so host tests and fuzzers run them under sanitizers.
#include "rules.h"

#include "text.h"

bool MapResourceName(const char* fileName, char* out, unsigned capacity) {
    bool whole = CopyText(out, capacity, fileName);
    for (char* p = out; *p != 0; ++p) {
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

bool ShouldNameFile(bool anyNamed, unsigned namedTick, unsigned nowTick, unsigned size) {
    // Unsigned subtraction: the interval comes out right when the count wrapped in between.
    return !anyNamed || size >= kNameAlwaysBytes || nowTick - namedTick >= kNameIntervalMs;
}

void CutAfterLastSeparator(char* path) {
    unsigned end = TextLength(path);
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != ':') --end;
    path[end] = 0;
}

bool EnsureTrailingBackslash(char* path, unsigned capacity) {
    unsigned length = TextLength(path);
    if (length > 0 && path[length - 1] == '\\') return true;
    if (length + 2 > capacity) return false;
    path[length] = '\\';
    path[length + 1] = 0;
    return true;
}

char* TakeRow(char** cursor) {
    char* row = *cursor;
    if (*row == 0 || *row == '\n') return 0;
    char* end = row;
    while (*end != 0 && *end != '\n') ++end;
    if (*end == '\n') {
        *end = 0;
        *cursor = end + 1;
    } else {
        *cursor = end;
    }
    return row;
}

void ForEachListEntry(unsigned firstId, char* buffer, unsigned capacity, EntryLoader load,
                      EntryHandler use, void* context) {
    for (unsigned id = firstId; load(id, buffer, capacity) > 0; ++id) use(context, buffer);
}
