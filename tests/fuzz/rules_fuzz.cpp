// libFuzzer target: the stub's pure rules and bounded helpers on arbitrary bytes, under ASan/UBSan, for either kit.
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "checksum.h"
#include "package_format.h"
#include "removal.h"
#include "rules.h"
#include "text.h"
#include "unattended.h"

namespace {

// The kit's characters of the bytes: the ANSI kit takes each byte as one, the Unicode kit each
// two as one UTF-16 unit (little-endian, as Windows holds them; an odd last byte is left out).
std::vector<SetupChar> Characters(const uint8_t* data, size_t size) {
    std::vector<SetupChar> characters;
    for (size_t i = 0; i + sizeof(SetupChar) <= size; i += sizeof(SetupChar)) {
        if constexpr (sizeof(SetupChar) == 2)
            characters.push_back(SetupChar(data[i] | data[i + 1] << 8));
        else
            characters.push_back(SetupChar(data[i]));
    }
    return characters;
}

// An exactly sized text with its terminator, so any read or write past it is caught.
std::vector<SetupChar> Text(const uint8_t* data, size_t size) {
    std::vector<SetupChar> text = Characters(data, size);
    for (SetupChar& c : text)
        if (c == 0) c = '\n';
    text.push_back(0);
    return text;
}

size_t Length(const SetupChar* text) { return std::char_traits<SetupChar>::length(text); }

bool StartsWith(const SetupChar* text, const SetupChar* front, size_t length) {
    return std::char_traits<SetupChar>::compare(text, front, length) == 0;
}

unsigned g_entries;
unsigned LoadNothingAfterThree(unsigned id, SetupChar* buffer, unsigned capacity) {
    return CopyText(buffer, capacity, id < 3 ? SETUP_T("entry") : SETUP_T("")), id < 3 ? 5 : 0;
}
void CountEntry(void*, SetupChar*) { ++g_entries; }

// Entries of a string table cut out of the fuzzer's bytes: entry id starts at a byte chosen
// by the id, with a length taken from the bytes, never past their end.
const void* ReadBytes(void* context, unsigned id, unsigned* count) {
    const std::vector<unsigned char>& bytes = *static_cast<const std::vector<unsigned char>*>(context);
    *count = 0;
    // Lists of a few entries at most, so a run stays short.
    if (bytes.size() < 2 || id % 1000 > 8) return nullptr;
    const size_t at = (id * 7u) % bytes.size();
    const size_t units = (bytes.size() - at) / 2;
    *count = unsigned(std::min<size_t>(bytes[at] % 5, units));
    return bytes.data() + at;
}

size_t g_levels;
const SetupChar* g_whole;
void CheckLevel(void*, SetupChar* folder) {
    const size_t length = Length(folder);
    if (length <= g_levels || !StartsWith(g_whole, folder, length)) __builtin_trap();
    g_levels = length;
}

bool CheckFolder(void*, const SetupChar* folder) {
    CheckLevel(nullptr, const_cast<SetupChar*>(folder));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned capacity = data[0] % 64;
    std::vector<SetupChar> text = Text(data + 1, size - 1);
    const SetupChar* source = text.data();
    const size_t sourceLength = Length(source);

    std::vector<SetupChar> out(capacity ? capacity : 1);
    bool whole = CopyText(out.data(), capacity, source);
    // Whole exactly when the text fits, and what was written is the text's front.
    if (capacity && (whole != (sourceLength < capacity) || !StartsWith(source, out.data(), Length(out.data()))))
        __builtin_trap();
    if (capacity) {
        AppendText(out.data(), capacity, source);
        FormatText(out.data(), capacity, source, source, source);
        if (Length(out.data()) >= capacity) __builtin_trap();
        MapResourceName(source, out.data(), capacity);
        if (Length(out.data()) != std::min<size_t>(sourceLength, capacity - 1)) __builtin_trap();
        // A label's copy: whole exactly when every character and each "&" twice fit, and
        // never a lone "&" at the end of a cut.
        const size_t doubled = sourceLength + size_t(std::count(source, source + sourceLength, '&'));
        if (CopyForLabel(out.data(), capacity, source) != (doubled < capacity)) __builtin_trap();
        const size_t shown = Length(out.data());
        if (shown >= capacity || size_t(std::count(out.data(), out.data() + shown, '&')) % 2 != 0) __builtin_trap();
    }

    std::vector<SetupChar> path(text);
    CutAfterLastSeparator(path.data());
    std::vector<SetupChar> roomy(text.size() + 1);
    std::copy(text.begin(), text.end(), roomy.begin());
    EnsureTrailingBackslash(roomy.data(), (unsigned)roomy.size());
    EnsureTrailingBackslash(path.data(), (unsigned)Length(path.data()) + 1);

    std::vector<SetupChar> rows(text);
    SetupChar* cursor = rows.data();
    while (TakeRow(&cursor)) {
    }

    // The characters as they lie, zeros and all, as a registry read leaves them.
    std::vector<SetupChar> read = Characters(data + 1, size - 1);
    if (!read.empty()) TerminateReadText(read.data(), (unsigned)read.size(), capacity);

    {
    // Any cut gives the value of the whole, by either way; the list finds an entry only where
    // one was stored, and never reads past its size.
    const unsigned length = unsigned(size - 1), cut = length ? data[0] % (length + 1) : 0;
    const unsigned crc = Crc32cByTable(0, data + 1, length);
    if (Crc32c(Crc32c(0, data + 1, cut), data + 1 + cut, length - cut) != crc) __builtin_trap();
    if (Crc32cInstructionAvailable() && Crc32cByInstruction(0, data + 1, length) != crc) __builtin_trap();
    std::vector<unsigned char> list(data + 1, data + size);
    const unsigned entries = length / SETUP_CHECKSUM_SIZE;
    if (entries > 0) {
        StoreChecksum(list.data(), entries - 1, Crc32c(0, data, cut));
        if (!PayloadMatchesChecksum(list.data(), length, entries - 1, data, cut)) __builtin_trap();
    }
    if (PayloadMatchesChecksum(list.data(), length, entries, data, size)) __builtin_trap();
    if (entries > 0 && ChecksumListHolds(length, entries - 1) != (length % SETUP_CHECKSUM_SIZE == 0)) __builtin_trap();
    // The manifest's entries cut out of the bytes: any reading gives a checksum, and the
    // list's last entry matches it only where it was stored.
    unsigned files = 0;
    const unsigned manifest = ManifestChecksum(ReadBytes, &list, &files);
    if (length % SETUP_CHECKSUM_SIZE == 0 && files + 1 == entries) {
        StoreChecksum(list.data(), files, manifest);
        if (!ManifestMatchesChecksum(list.data(), length, files, manifest)) __builtin_trap();
    }
    }
    {
    // Every level of any path is a piece of its front, longer each time, and the path is put
    // back whole; a partial name is the target and its suffix, or reported as not fitting.
    std::vector<SetupChar> tree(text);
    g_levels = 0;
    g_whole = source;
    ForEachFolderLevel(tree.data(), CheckLevel, nullptr);
    if (tree != text) __builtin_trap();
    std::vector<SetupChar> partial(capacity ? capacity : 1);
    const bool fits = FormatPartialName(partial.data(), capacity, source, unsigned(size), data[0]);
    if (capacity && fits != (sourceLength + kPartialSuffixLength < capacity)) __builtin_trap();
    if (fits && !StartsWith(partial.data(), source, sourceLength)) __builtin_trap();
    }
    {
    // The command line as the installer reads it: every value whole or reported, never cut.
    const SetupChar* arguments = SkipProgramName(source);
    if (arguments < source || arguments > source + sourceLength) __builtin_trap();
    SetupOptions options;
    ReadSetupOptions(arguments, &options);
    if (Length(options.folder) >= CountOf(options.folder) || Length(options.logPath) >= CountOf(options.logPath))
        __builtin_trap();
    if ((options.folderCut && (!options.folderGiven || options.folder[0] != 0)) ||
        (options.logCut && options.logPath[0] != 0))
        __builtin_trap();
    IsAbsoluteFolder(options.folder);
    IsAbsoluteFolder(source);

    // One message, one line: no line break but its final CRLF, within its buffer.
    std::vector<SetupChar> line(capacity ? capacity : 1);
    const unsigned length = FormatLogLine(line.data(), capacity, source);
    const auto lineBreak = [](SetupChar c) { return c == '\r' || c == '\n'; };
    if (capacity >= 3 && (length < 2 || length >= capacity || Length(line.data()) != length ||
                          line[length - 2] != '\r' || line[length - 1] != '\n' ||
                          std::find_if(line.data(), line.data() + length, lineBreak) != line.data() + length - 2))
        __builtin_trap();
    const unsigned exitLength = FormatExitLine(line.data(), capacity, (unsigned)size);
    if (exitLength >= (capacity ? capacity : 1) || Length(line.data()) != exitLength) __builtin_trap();
    }

    {
    // The uninstall's paths: whole or refused, never past the buffer; the folders on the way
    // are pieces of the path's front, and it is put back whole.
    std::vector<SetupChar> joined(capacity ? capacity : 1);
    const bool fits = ComposeEntryPath(joined.data(), capacity, source, source);
    if (capacity && (fits != (2 * sourceLength < capacity) || Length(joined.data()) >= capacity)) __builtin_trap();
    std::vector<SetupChar> tree(text);
    g_levels = 0;
    g_whole = source;
    EveryFolderOnTheWay(tree.data(), data[0] % (unsigned(sourceLength) + 1), CheckFolder, nullptr);
    if (tree != text) __builtin_trap();
    // The second phase's command line: what one phase writes the other reads back.
    unsigned handle = 0;
    ReadWaitSwitch(source, &handle);
    std::vector<SetupChar> command(capacity ? capacity : 1);
    if (FormatSecondPhaseCommand(command.data(), capacity, SETUP_T("C:\\u.tmp"), unsigned(size), SETUP_T(""), source)) {
        if (!ReadWaitSwitch(SkipProgramName(command.data()), &handle) || handle != unsigned(size)) __builtin_trap();
    } else if (capacity && Length(command.data()) >= capacity) {
        __builtin_trap();
    }
    }

    g_entries = 0;
    SetupChar entry[8];
    ForEachListEntry(0, entry, CountOf(entry), LoadNothingAfterThree, CountEntry, nullptr);
    if (g_entries != 3) __builtin_trap();
    ForEachListEntryBackward(0, entry, CountOf(entry), LoadNothingAfterThree, CountEntry, nullptr);
    if (g_entries != 6) __builtin_trap();
    return 0;
}
