// The rules' tests for either kit: the kit's texts made from UTF-8 literals, shown back as UTF-8, and a string table to load them from.
#ifndef TESTS_UNIT_KIT_TEXT_H
#define TESTS_UNIT_KIT_TEXT_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "setup_char.h"
#include "utf.h"

using KitString = std::basic_string<SetupChar>;

// The kit's text of a UTF-8 literal. The ANSI kit takes its bytes as they are: the rules see
// code-page bytes, and every byte of a UTF-8 sequence beyond ASCII is 0x80 or more, so none
// of them is a character a rule looks for. The Unicode kit takes its UTF-16 units.
inline KitString Kit(const std::string& utf8) {
#ifdef SETUP_UNICODE
    return support::Utf16(utf8);
#else
    return utf8;
#endif
}

inline unsigned KitLength(const SetupChar* text) { return unsigned(std::char_traits<SetupChar>::length(text)); }

// What a failed expectation shows of a kit's text: UTF-8 (GoogleTest writes a UTF-16 string as
// hex escapes), a half of a surrogate pair as <D83D>, so a cut between the two halves can be
// named in an expectation and never reads as a whole character.
inline std::string Shown(const SetupChar* text) {
#ifdef SETUP_UNICODE
    const KitString units = text;
    std::string shown;
    KitString run;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            run += unit;
            run += units[++i];
        } else if (high || low) {
            char half[8];
            std::snprintf(half, sizeof half, "<%04X>", unsigned(unit));
            shown += support::Utf8(run) + half;
            run.clear();
        } else {
            run += unit;
        }
    }
    return shown + support::Utf8(run);
#else
    return text;
#endif
}
inline std::string Shown(const KitString& text) { return Shown(text.c_str()); }

// A string table for the rules that read one through a loader, as the stub's LoadText does:
// what each id holds (UTF-8; an id not there is absent), cut to the capacity given.
inline std::map<unsigned, std::string> g_table;

inline unsigned LoadFromTable(unsigned id, SetupChar* buffer, unsigned capacity) {
    auto found = g_table.find(id);
    KitString text = Kit(found == g_table.end() ? "" : found->second);
    if (text.size() >= capacity) text.resize(capacity - 1);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
    return (unsigned)text.size();
}

// A list walk's callback: each entry, shown, into the std::vector<std::string> context.
inline void Collect(void* context, SetupChar* entry) {
    static_cast<std::vector<std::string>*>(context)->push_back(Shown(entry));
}

#endif
