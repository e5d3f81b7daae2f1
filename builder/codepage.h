// Text in the target systems' ANSI code page, the form in which the installer reads its strings.
#ifndef MKINSTALLER_CODEPAGE_H
#define MKINSTALLER_CODEPAGE_H

#include <string>

// True when the code page is one this machine can convert to.
bool CodePageKnown(unsigned codePage);

// A character that the code page stores in several bytes, one of which after the first is
// an ASCII byte (0x5C, "\\", if there is such a character), with its bytes; false when every
// byte of every character it stores in several is beyond ASCII, as in UTF-8 or any
// single-byte code page. The installer reads names byte by byte, and would take such a byte
// for the ASCII character: the lead and trail bytes of the double-byte code pages (932, 936,
// 949, 950, ...).
bool SplitsIntoAscii(unsigned codePage, char32_t* character, std::string* bytes);

// Converts UTF-8 text into the code page; false when a character has no place in it.
bool ToCodePage(const std::string& utf8, unsigned codePage, std::string* out);

// The index of the first character the code page has no place for; npos when it has one for
// every character.
size_t FirstUnrepresentable(const std::u32string& text, unsigned codePage);

// A character as a message shows it: "☃" (U+2603).
std::string DescribeCharacter(char32_t c);

// What a message tells the packager to do about a character the code page lacks.
inline const char kSetCodePage[] = "replace it or set CodePage";

// Why the code page cannot hold the text, as the end of a sentence naming it, or "".
std::string CodePageProblem(const std::string& text, unsigned codePage, const char* remedy = kSetCodePage);

// How the installer holds its texts: the ANSI kit's in the target systems' code page, the
// Unicode kit's as UTF-16, which holds every text.
struct TextForm {
    bool unicode = false;
    unsigned codePage = 1251;
};

// "code page 1251" or "UTF-16", as messages say where a length is counted.
std::string FormName(const TextForm& form);

// The text's length as the installer holds it, what its capacities count: bytes of the code
// page, or UTF-16 units. Only for a text the form holds.
size_t StoredLength(const std::string& utf8, const TextForm& form);

// Why the form cannot hold the text, as CodePageProblem says it, or "".
std::string FormProblem(const std::string& text, const TextForm& form, const char* remedy = kSetCodePage);

// Upper case in the sense of the resource lookup, which upper-cases every letter, not only
// the ASCII ones.
std::string UpperCase(const std::string& utf8);

// The first character of a payload name whose upper case the resource lookup may not find
// as UpperCase writes it, npos when there is none: the lookup upper-cases one UTF-16 unit at
// a time with the system's own table, so a letter beyond U+FFFF is never upper-cased there,
// and one whose upper case is shared with another letter (dotless i, long s, final sigma)
// maps to something else there than here (seen under Wine 8.0).
size_t FirstUnsureCase(const std::string& utf8);

// The ASCII letters in lower case and every other byte as it is: the description's sections,
// keys and words compare so, and so do the names of Windows' devices.
std::string Lower(std::string s);

// The same text in UTF-16, the form resource names are stored in, and back.
std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& utf16);

// The same text as code points, the unit the welcome dialog's width rule counts, and back.
std::u32string CodePoints(const std::string& utf8);
std::string Utf8(const std::u32string& codePoints);

#endif
