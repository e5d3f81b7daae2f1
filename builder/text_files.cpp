// UTF-8 checks of the package's text files and the notice as the welcome list shows it.
#include "text_files.h"

#include "codepage.h"
#include "package_format.h"

// Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
size_t Utf8SequenceLength(const std::string& bytes, size_t at) {
    const unsigned char c = bytes[at];
    if (c < 0x80) return 1;
    size_t length;
    unsigned min;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. min is the
    // smallest code point that needs this many bytes.
    if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000;
    else return 0;
    // A character cut off by the end of the text is refused here, before the loop reads its later
    // bytes.
    if (at + length > bytes.size()) return 0;
    // The mask keeps the lead byte's payload bits: for E2 82 AC, length 3 gives 0x0F, so cp goes
    // 0x2, 0x82, 0x20AC.
    unsigned cp = c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = bytes[at + k];
        if ((next & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return length;
}

namespace {

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Where the text of a row stands after c, in average characters.
size_t Advance(size_t column, char32_t c) {
    // Whole stops are counted: were tab 8, columns 3 and 7 would both move to 8, and column 8 to
    // 16.
    const size_t tab = SETUP_NOTICE_TAB_STOP / SETUP_DIALOG_UNITS_PER_CHAR;
    return c == U'\t' ? (column / tab + 1) * tab : column + 1;
}

size_t StoredUnits(const std::u32string& text, const TextForm& form) { return StoredLength(Utf8(text), form); }

// One row of the notice as stored, and where its first character stands in the file.
struct Row {
    TextPlace at;
    std::u32string text;
};

// Where the stored text first passes the capacity, in the file.
TextPlace PlacePastCapacity(const std::vector<Row>& rows, bool finalLineEnd, const TextForm& form, size_t limit) {
    size_t used = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        // Only the row that crosses the limit is walked character by character, which relies on
        // its characters' lengths adding up to the row's.
        if (used + StoredUnits(row.text, form) > limit) {
            for (size_t j = 0; j < row.text.size(); ++j) {
                used += StoredUnits(row.text.substr(j, 1), form);
                if (used > limit) return {row.at.line, row.at.column + int(j)};
            }
        }
        used += StoredUnits(row.text, form);
        // Line ends cost one unit each, counted just as StoreNotice joins the rows: between rows,
        // and after the last only if the file ended with one.
        if (k + 1 < rows.size() || finalLineEnd) {
            if (++used > limit) return {row.at.line, row.at.column + int(row.text.size())};
        }
    }
    return {};
}

}  // namespace

std::string EncodingProblem(const std::string& bytes, TextPlace* at) {
    *at = {};
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) return "is UTF-16 text";
    TextPlace place{1, 1};
    for (size_t i = 0; i < bytes.size();) {
        *at = place;
        // NUL is well-formed UTF-8 of length 1, so the sequence check below would let it pass.
        if (bytes[i] == '\0') return "holds NUL bytes (UTF-16 text without a byte order mark?)";
        const size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) return "is not UTF-8 text (the first byte outside UTF-8 is here)";
        // Columns count characters while i counts bytes: a two-byte letter moves the column by 1
        // and i by 2.
        if (bytes[i] == '\n') place = {place.line + 1, 1};
        else ++place.column;
        i += length;
    }
    *at = {};
    return "";
}

size_t NoticeRowChars() {
    return (SETUP_NOTICE_WIDTH - SETUP_NOTICE_MARGIN) / SETUP_DIALOG_UNITS_PER_CHAR;
}

// Greedy: each pass takes what fits from at, then backs up to a blank. "aaa bbb ccc" at 6
// characters gives [0,3), [4,7), [8,11). An empty line gives no rows.
std::vector<std::pair<size_t, size_t>> WrapNoticeLine(const std::u32string& line, size_t rowChars) {
    std::vector<std::pair<size_t, size_t>> rows;
    const size_t n = line.size();
    for (size_t at = 0; at < n;) {
        size_t column = 0, i = at, lastBlank = std::u32string::npos;
        for (; i < n; ++i) {
            const size_t next = Advance(column, line[i]);
            if (next > rowChars) break;
            if (IsBlank(line[i])) lastBlank = i;
            column = next;
        }
        if (i == n) {
            rows.push_back({at, n});
            break;
        }
        // Happens when even the first character is too wide, such as a tab whose stop lies past
        // the row; without the step, at would never advance.
        if (i == at) ++i;  // a row holds at least one character
        // A blank right at the limit ends the row there, so a word that just fits is not moved
        // down to the next one.
        size_t end = IsBlank(line[i]) ? i : lastBlank != std::u32string::npos ? lastBlank : i;
        size_t textEnd = end;
        while (textEnd > at && IsBlank(line[textEnd - 1])) --textEnd;
        // An indented long word comes here: four blanks and eight letters at 6 characters give
        // [0,6) and [6,12), keeping the indent instead of adding an empty row.
        if (textEnd == at) textEnd = end = i;  // nothing but blanks before the break: cut
        rows.push_back({at, textEnd});
        for (at = end; at < n && IsBlank(line[at]);) ++at;
    }
    return rows;
}

std::string StoreNotice(std::string text, const TextForm& form, std::vector<NoticeNote>* notes, const char* remedy) {
    if (text.find("\r\n") != std::string::npos) {
        std::string lf;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
        text = lf;
    }
    // Remembered now because the loop below makes no row for what follows a final line end; it is
    // added back after the join.
    const bool finalLineEnd = !text.empty() && text.back() == '\n';
    std::vector<Row> rows;
    bool representable = true;
    int lineNumber = 1;
    for (size_t start = 0; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::u32string line = CodePoints(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) line.assign(1, U' ');
        // Only the first such character is noted: once representable is false, later lines skip
        // the search.
        const size_t bad = representable && !form.unicode ? FirstUnrepresentable(line, form.codePage) : std::u32string::npos;
        if (bad != std::u32string::npos) {
            notes->push_back({{lineNumber, int(bad) + 1},
                              "the notice holds " + DescribeCharacter(line[bad]) + ", which code page " +
                                  std::to_string(form.codePage) + " cannot represent; " + remedy});
            representable = false;
        }
        // Rows of one line share its number, and from + 1 keeps the column that of the file, so a
        // note can point into a wrapped line.
        for (const auto& [from, to] : WrapNoticeLine(line, NoticeRowChars()))
            rows.push_back({{lineNumber, int(from) + 1}, line.substr(from, to - from)});
    }
    std::u32string stored;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k) stored += U'\n';
        stored += rows[k].text;
    }
    if (finalLineEnd) stored += U'\n';
    const size_t limit = SETUP_NOTICE_CAPACITY - 1;
    // The length is not measured once a character cannot be represented; 0 then keeps the capacity
    // note from being added.
    const size_t length = representable ? StoredUnits(stored, form) : 0;
    if (length > limit)
        notes->push_back({PlacePastCapacity(rows, finalLineEnd, form, limit),
                          "the notice as stored is " + std::to_string(length) + " characters long in " +
                              FormName(form) + " (its rows wrapped to the list's " +
                              std::to_string(NoticeRowChars()) + " characters, line ends counted); at most " +
                              std::to_string(limit) + " fit and it passes them here; shorten it"});
    return Utf8(stored);
}
