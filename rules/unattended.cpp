// The command line of an unattended run and its log lines; pure, so host tests and fuzzers run them under sanitizers.
#include "unattended.h"

#include "text.h"

namespace {

bool IsBlank(SetupChar c) { return c == ' ' || c == '\t'; }

SetupChar UpperAscii(SetupChar c) { return c >= 'a' && c <= 'z' ? SetupChar(c - 'a' + 'A') : c; }

// Behind the switch name when text starts with it in any letter case, else 0. Stops at the
// first difference, so it never reads past text's terminator.
const SetupChar* AfterName(const SetupChar* text, const char* name) {
    for (; *name != 0; ++name, ++text)
        if (UpperAscii(*text) != *name) return 0;
    return text;
}

// An argument ends at the first blank outside double quotes: quoted text of an unknown
// argument ("/X="a /S"") is not read as switches of its own. *unclosed is set when the text
// ends inside quotes.
const SetupChar* ArgumentEnd(const SetupChar* p, bool* unclosed) {
    bool quoted = false;
    for (; *p != 0 && (quoted || !IsBlank(*p)); ++p)
        if (*p == '"') quoted = !quoted;
    if (quoted) *unclosed = true;
    return p;
}

bool HoldsOddQuotes(const SetupChar* begin, const SetupChar* end) {
    bool odd = false;
    for (; begin < end; ++begin)
        if (*begin == '"') odd = !odd;
    return odd;
}

// Copies [begin, end) without one pair of surrounding quotes. A value that does not fit
// would name another file or folder: out is left empty and the result is false.
bool CopyValue(const SetupChar* begin, const SetupChar* end, SetupChar* out, unsigned capacity) {
    if (end - begin >= 2 && begin[0] == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    unsigned length = 0;
    for (; begin + length < end; ++length) {
        if (length + 1 >= capacity) {
            out[0] = 0;
            return false;
        }
        out[length] = begin[length];
    }
    out[length] = 0;
    return true;
}

}  // namespace

const SetupChar* SkipProgramName(const SetupChar* commandLine) {
    const SetupChar* p = commandLine;
    while (IsBlank(*p)) ++p;
    if (*p == '"') {
        ++p;
        while (*p != 0 && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p != 0 && !IsBlank(*p)) ++p;
    }
    return p;
}

void ReadSetupOptions(const SetupChar* arguments, SetupOptions* options) {
    options->mode = kSetupAsks;
    options->unclosedQuote = options->folderGiven = options->folderCut = options->logCut = false;
    options->folder[0] = 0;
    options->logPath[0] = 0;
    for (const SetupChar* p = arguments;;) {
        while (IsBlank(*p)) ++p;
        if (*p == 0) return;
        bool unclosed = false;
        const SetupChar* end = ArgumentEnd(p, &unclosed);
        options->unclosedQuote |= unclosed;
        // A switch quoted as a whole is read without its quotes.
        const bool wrapped = end - p >= 2 && p[0] == '"' && end[-1] == '"';
        const SetupChar* name = wrapped ? p + 1 : p;
        const SetupChar* nameEnd = wrapped ? end - 1 : end;
        const SetupChar* value = 0;
        if ((value = AfterName(name, "/D=")) != 0) {
            // Folders have spaces, and installers take /D= unquoted: it runs to the end.
            const SetupChar* last = value + TextLength(value);
            while (last > value && IsBlank(last[-1])) --last;
            if (name != p && last > value && last[-1] == '"') --last;
            if (HoldsOddQuotes(value, last)) options->unclosedQuote = true;
            options->folderGiven = true;
            options->folderCut = !CopyValue(value, last, options->folder, CountOf(options->folder));
            return;
        }
        if (nameEnd == name + 2 && AfterName(name, "/S") != 0) {
            options->mode = kSetupSilent;
        } else if (nameEnd == name + 2 && AfterName(name, "/P") != 0) {
            options->mode = kSetupSilentWithProgress;
        } else if ((value = AfterName(name, "/LOG=")) != 0 && !unclosed) {
            options->logCut = !CopyValue(value, nameEnd, options->logPath, CountOf(options->logPath));
        }
        p = end;
    }
}

bool IsAbsoluteFolder(const SetupChar* path) {
    const SetupChar drive = UpperAscii(path[0]);
    if (drive >= 'A' && drive <= 'Z' && path[1] == ':' && path[2] == '\\') return true;
    if (path[0] != '\\' || path[1] != '\\') return false;
    const SetupChar* p = path + 2;
    while (*p != 0 && *p != '\\') ++p;
    if (p == path + 2 || *p != '\\') return false;  // no server name, or no share after it
    return p[1] != 0 && p[1] != '\\';
}

unsigned FormatLogLine(SetupChar* line, unsigned capacity, const SetupChar* text) {
    if (capacity < 3) {
        if (capacity > 0) line[0] = 0;
        return 0;
    }
    unsigned length = 0;
    // Room is kept for the character, CR, LF and the terminator.
    for (const SetupChar* p = text; *p != 0 && length + 3 < capacity; ++p) {
        if (p[0] == '\r' && p[1] == '\n') continue;  // one line break, one space
        line[length++] = (*p == '\r' || *p == '\n') ? ' ' : *p;
    }
    line[length++] = '\r';
    line[length++] = '\n';
    line[length] = 0;
    return length;
}

unsigned FormatExitLine(SetupChar* line, unsigned capacity, unsigned code) {
    SetupChar digits[11];
    unsigned at = CountOf(digits) - 1;
    digits[at] = 0;
    do {
        digits[--at] = SetupChar('0' + code % 10);
        code /= 10;
    } while (code != 0);
    if (!FormatText(line, capacity, SETUP_T("Exit code: %s\r\n"), digits + at)) {
        if (capacity > 0) line[0] = 0;
        return 0;
    }
    return TextLength(line);
}
