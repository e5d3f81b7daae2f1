// Code page conversion through iconv, full Unicode upper-casing of resource names, and ASCII lower-casing.
#include "codepage.h"

#include <iconv.h>

#include <cctype>
#include <cstdio>

#include <locale.h>
#include <wctype.h>

namespace {

// Builds the name iconv_open takes: 1252 gives "CP1252", while 65001 is spelled out as "UTF-8".
std::string IconvName(unsigned codePage) {
    if (codePage == 65001) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// The lead byte's high bits tell how many continuation bytes follow, and each of those adds six
// bits. C3 A9 decodes as 3 << 6 | 0x29 = U+00E9.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int extra;
        if (c < 0x80) cp = c, extra = 0;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
        else cp = c & 0x07, extra = 3;
        ++i;
        // The size check ends a sequence cut off by the end of the string instead of reading past
        // it.
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = cp << 6 | (s[i] & 0x3F);
        out.push_back(cp);
    }
    return out;
}

// The reverse of Decode, with one to four bytes by the size of the code point: U+20AC becomes E2
// 82 AC.
std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) out += char(0xC0 | cp >> 6), out += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += char(0xE0 | cp >> 12), out += char(0x80 | (cp >> 6 & 0x3F)),
                out += char(0x80 | (cp & 0x3F));
        else
            out += char(0xF0 | cp >> 18), out += char(0x80 | (cp >> 12 & 0x3F)),
                out += char(0x80 | (cp >> 6 & 0x3F)), out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

// Opening a converter is the whole test; no text is converted.
bool CodePageKnown(unsigned codePage) {
    iconv_t cd = iconv_open(IconvName(codePage).c_str(), "UTF-8");
    if (cd == (iconv_t)-1) return false;
    iconv_close(cd);
    return true;
}

// Returns false for an unknown code page or a failed conversion, and *out is then left as it was.
bool ToCodePage(const std::string& utf8, unsigned codePage, std::string* out) {
    iconv_t cd = iconv_open(IconvName(codePage).c_str(), "UTF-8");
    if (cd == (iconv_t)-1) return false;
    std::string result(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = &result[0];
    size_t outLeft = result.size();
    size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == (size_t)-1 || inLeft != 0) return false;
    // iconv has lowered outLeft by the bytes it wrote, so the difference is the converted length.
    result.resize(result.size() - outLeft);
    *out = result;
    return true;
}

// Looks for a character whose stored form has an ASCII byte after its first byte, which a bytewise
// scan would take for a character of its own. In code page 932, U+8868 is stored as 95 5C, ending
// in the backslash's byte.
bool SplitsIntoAscii(unsigned codePage, char32_t* character, std::string* bytes) {
    iconv_t cd = iconv_open(IconvName(codePage).c_str(), "UTF-32LE");
    if (cd == (iconv_t)-1) return false;
    bool found = false;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        // Surrogates are not characters, so they are left out of the search.
        if (c >= 0xD800 && c < 0xE000) continue;
        const unsigned char in[4] = {(unsigned char)c, (unsigned char)(c >> 8), 0, 0};
        char out[16];
        char* inAt = (char*)in;
        char* outAt = out;
        size_t inLeft = sizeof in, outLeft = sizeof out;
        // Returns the converter to its initial state, so that nothing from the previous character
        // affects this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == (size_t)-1) continue;
        const std::string stored(out, sizeof out - outLeft);
        bool ascii = false, backslash = false;
        for (size_t i = 1; i < stored.size(); ++i) {
            ascii |= (unsigned char)stored[i] < 0x80;
            backslash |= stored[i] == '\\';
        }
        // The first hit is kept until one with a backslash replaces it and ends the search;
        // without such a hit the first one stands.
        if (ascii && (!found || backslash)) {
            found = true;
            *character = c;
            *bytes = stored;
            if (backslash) break;
        }
    }
    iconv_close(cd);
    return found;
}

std::string UpperCase(const std::string& utf8) {
    // towupper knows the letters beyond ASCII only under a UTF-8 locale.
    static locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    std::u32string text = Decode(utf8);
    // Maps one code point to one code point, so the text keeps its length in characters.
    for (char32_t& c : text) c = (char32_t)towupper_l((wint_t)c, utf8Locale);
    return Encode(text);
}

// Returns the code point index, not the byte offset, of the first letter whose upper case lies in
// doubt: one beyond U+FFFF, or one that does not come back when lowered again. U+017F upper-cases
// to S, which lowers to s. Characters without a separate upper case pass.
size_t FirstUnsureCase(const std::string& utf8) {
    static locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    const std::u32string text = Decode(utf8);
    for (size_t i = 0; i < text.size(); ++i) {
        const wint_t c = (wint_t)text[i], upper = towupper_l(c, utf8Locale);
        if (upper != c && (c > 0xFFFF || towlower_l(upper, utf8Locale) != c)) return i;
    }
    return std::string::npos;
}

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (char32_t cp : Decode(utf8)) {
        if (cp < 0x10000) {
            out.push_back(char16_t(cp));
        } else {
            // Beyond U+FFFF a surrogate pair is needed, ten bits in each half: U+1F600 leaves
            // 0xF600, giving D83D DE00.
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string Utf8(const std::u16string& utf16) {
    std::u32string text;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate is joined only with a low one right after it, which the ++i below
        // consumes.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        text.push_back(cp);
    }
    return Encode(text);
}

std::u32string CodePoints(const std::string& utf8) { return Decode(utf8); }

std::string Utf8(const std::u32string& codePoints) { return Encode(codePoints); }

size_t FirstUnrepresentable(const std::u32string& text, unsigned codePage) {
    std::string ignored;
    // Converting the whole text first settles the usual case with one converter; only a failure
    // leads to the search character by character, which opens one for each.
    if (ToCodePage(Encode(text), codePage, &ignored)) return std::u32string::npos;
    for (size_t i = 0; i < text.size(); ++i)
        if (!ToCodePage(Encode(text.substr(i, 1)), codePage, &ignored)) return i;
    return std::u32string::npos;
}

std::string DescribeCharacter(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    return "\"" + Encode(std::u32string(1, c)) + "\" (" + code + ")";
}

// An empty result means the text fits. Otherwise it is a phrase starting with "holds", for the
// caller to put a subject before.
std::string CodePageProblem(const std::string& text, unsigned codePage, const char* remedy) {
    const std::u32string all = CodePoints(text);
    const size_t bad = FirstUnrepresentable(all, codePage);
    if (bad == std::u32string::npos) return "";
    return "holds " + DescribeCharacter(all[bad]) + ", which code page " + std::to_string(codePage) +
           " cannot represent; " + remedy;
}

std::string FormName(const TextForm& form) {
    return form.unicode ? "UTF-16" : "code page " + std::to_string(form.codePage);
}

// Counts UTF-16 code units or code page bytes, depending on the form, so a character beyond U+FFFF
// counts as two in UTF-16.
size_t StoredLength(const std::string& utf8, const TextForm& form) {
    if (form.unicode) return Utf16(utf8).size();
    std::string converted;
    ToCodePage(utf8, form.codePage, &converted);
    return converted.size();
}

// Only a code page can lack a character, so the UTF-16 form reports no problem.
std::string FormProblem(const std::string& text, const TextForm& form, const char* remedy) {
    return form.unicode ? "" : CodePageProblem(text, form.codePage, remedy);
}
