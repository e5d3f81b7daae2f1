// The package's text files as the installer gets them: the description and the notice checked to be UTF-8, the notice's rows wrapped to the welcome list.
#ifndef MKINSTALLER_TEXT_FILES_H
#define MKINSTALLER_TEXT_FILES_H

#include <string>
#include <vector>

#include "codepage.h"

// A place in a text file: line from 1 (0: the whole file), column in characters from 1
// (0: the whole line).
struct TextPlace {
    int line = 0, column = 0;
};

// The length of the well-formed UTF-8 character at bytes[at], 0 when there is none there.
size_t Utf8SequenceLength(const std::string& bytes, size_t at);

// Why the bytes are no UTF-8 text ("is UTF-16 text", "is not UTF-8", ...), or "" when they
// are one; at is where it shows first. A UTF-8 byte order mark is UTF-8 text.
std::string EncodingProblem(const std::string& bytes, TextPlace* at);

// How many average characters a row of the notice list shows, from the list's width.
size_t NoticeRowChars();

// The rows a notice line is shown in, as [begin, end) ranges of its characters: the line
// whole when it fits the list's row, otherwise broken at spaces or tabs (those at a break are
// dropped), a word longer than a row cut into pieces. A tab reaches the next tab stop.
std::vector<std::pair<size_t, size_t>> WrapNoticeLine(const std::u32string& line, size_t rowChars);

// A problem of the notice, at its place in the file.
struct NoticeNote {
    TextPlace at;
    std::string text;
};

// The notice as the installer stores it, from the UTF-8 text of its file (byte order mark
// removed): LF line ends, each empty line a single space (it would end the list), every row
// wrapped to the list's width, checked against the form (a character the code page lacks
// said with the remedy) and the notice's capacity in its units. Those changes show the notice
// as written, so they are no problem; every problem becomes a note.
std::string StoreNotice(std::string text, const TextForm& form, std::vector<NoticeNote>* notes,
                        const char* remedy = kSetCodePage);

#endif
