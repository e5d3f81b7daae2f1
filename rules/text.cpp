// Bounded text helpers; pure, so host tests and fuzzers run them under sanitizers.
#include "text.h"

unsigned TextLength(const SetupChar* text) {
    unsigned length = 0;
    while (text[length] != 0) ++length;
    return length;
}

bool CopyText(SetupChar* dest, unsigned capacity, const SetupChar* source) {
    if (capacity == 0) return false;
    unsigned i = 0;
    // One place stays free for the NUL: with capacity 4, "abcd" stops at i = 3 on the "d" and is
    // reported cut, while "abc" stops there on its NUL.
    for (; i + 1 < capacity && source[i] != 0; ++i) dest[i] = source[i];
    dest[i] = 0;
    return source[i] == 0;
}

bool CopyForLabel(SetupChar* dest, unsigned capacity, const SetupChar* source) {
    if (capacity == 0) return false;
    unsigned used = 0;
    for (const SetupChar* p = source; *p != 0; ++p) {
        const unsigned size = *p == '&' ? 2 : 1;
        // Equality is a cut too, since the NUL needs a place: with capacity 4, "a&b" becomes "a&&"
        // and the "b" is refused.
        if (used + size >= capacity) {
            dest[used] = 0;
            return false;
        }
        dest[used++] = *p;
        if (size == 2) dest[used++] = '&';
    }
    dest[used] = 0;
    return true;
}

bool AppendText(SetupChar* dest, unsigned capacity, const SetupChar* source) {
    unsigned length = 0;
    while (length < capacity && dest[length] != 0) ++length;
    // Without a NUL inside capacity there is no end to append to, and dest stays as it was.
    if (length >= capacity) return false;
    return CopyText(dest + length, capacity - length, source);
}

bool FormatText(SetupChar* dest, unsigned capacity, const SetupChar* format, const SetupChar* first,
                const SetupChar* second) {
    if (capacity == 0) return false;
    // AppendText needs a terminated start. This empties dest before the arguments are read, so
    // neither may lie in it.
    dest[0] = 0;
    const SetupChar* arguments[2] = {first, second};
    unsigned next = 0;
    for (const SetupChar* p = format; *p != 0; ++p) {
        SetupChar single[2] = {*p, 0};
        const SetupChar* piece = single;
        if (p[0] == '%' && p[1] == 's') {
            // A missing or null argument expands to nothing and is no failure.
            piece = (next < 2 && arguments[next] != 0) ? arguments[next] : SETUP_T("");
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            ++p;
        }
        // Stop at the first cut, so no later piece lands behind a truncated one.
        if (!AppendText(dest, capacity, piece)) return false;
    }
    return true;
}

bool TerminateReadText(SetupChar* buffer, unsigned capacity, unsigned size) {
    if (capacity == 0) return false;
    // A size beyond the buffer must not lead the scan out of it.
    if (size > capacity) size = capacity;
    for (unsigned i = 0; i < size; ++i)
        if (buffer[i] == 0) return true;
    // With no place left for a NUL the text is dropped, not shortened by a character.
    if (size == capacity) {
        buffer[0] = 0;
        return false;
    }
    buffer[size] = 0;
    return size > 0;
}
