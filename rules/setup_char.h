// The character of the stub's texts, chosen per kit the way the platform's headers choose A or W.
#ifndef SETUP_CHAR_H
#define SETUP_CHAR_H

// The ANSI kit keeps its texts in the package's code page, one char a byte; the Unicode kit in
// UTF-16 units. The host has a 4-byte wchar_t, so host builds of the Unicode kit's rules take
// char16_t, the same 16-bit unit, and the rules stay one source for both.
#ifdef SETUP_UNICODE
#ifdef _WIN32
typedef wchar_t SetupChar;
#define SETUP_T(text) L##text
#else
typedef char16_t SetupChar;
#define SETUP_T(text) u##text
#endif
static_assert(sizeof(SetupChar) == 2, "the Unicode kit's texts are UTF-16 units");
#else
typedef char SetupChar;
#define SETUP_T(text) text
#endif

// The number of characters an array holds, which is what every capacity counts.
#define CountOf(array) (sizeof(array) / sizeof((array)[0]))

#endif
