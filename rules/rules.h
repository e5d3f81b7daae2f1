// Package rules shared by the stub and the builder: payload names, folder paths, notice rows, lists.
#ifndef SETUP_RULES_H
#define SETUP_RULES_H

// Payload resource name of a listed file: the nine characters " '+,-.:;\" become '_'.
// Letter case is kept; the resource lookup ignores it. False when out had to cut the name.
bool MapResourceName(const char* fileName, char* out, unsigned capacity);

// A file is written beside its target under the target's name plus this, and renamed over
// the target only once it is whole. The builder refuses any entry with a name ending in it
// (in any letter case), so it never names a file or folder of the package. Four characters:
// a target of 255 still fits with it in MAX_PATH, the ANSI file functions' limit.
const char kPartialSuffix[] = "~new";

// The progress line names a file before it is written when the line would otherwise go
// unread: for the first file, for one large enough that its write may take a while, and
// otherwise at most every kNameIntervalMs. Setting the text costs a repaint per file (under
// Wine about a third of a millisecond, more than writing a 4 KiB file), while nobody reads
// twenty names a second. A file that fails is named anyway, before its message.
// The ticks are the system's 32-bit millisecond count, which wraps after 49.7 days.
const unsigned kNameIntervalMs = 50;
const unsigned kNameAlwaysBytes = 64 * 1024;
bool ShouldNameFile(bool anyNamed, unsigned namedTick, unsigned nowTick, unsigned size);

// Ends the path right after its last backslash or colon; empty when it has neither.
void CutAfterLastSeparator(char* path);

// Makes the path end with one backslash ("" becomes "\"). False, and the path unchanged,
// when there is no room for it.
bool EnsureTrailingBackslash(char* path, unsigned capacity);

// Takes the next row of a notice whose rows end in line feeds, ending it in place.
// Returns 0 at the first empty row or at the end of the text; never reads past the text's NUL.
char* TakeRow(char** cursor);

// A manifest list: entries from firstId on, one identifier higher each, until the first
// entry that loads no characters.
typedef unsigned (*EntryLoader)(unsigned id, char* buffer, unsigned capacity);
typedef void (*EntryHandler)(void* context, char* entry);
void ForEachListEntry(unsigned firstId, char* buffer, unsigned capacity, EntryLoader load,
                      EntryHandler use, void* context);

#endif
