// Package rules shared by the stub and the builder: payload names, folder paths, notice rows, lists.
#ifndef SETUP_RULES_H
#define SETUP_RULES_H

#include "setup_char.h"

// Payload resource name of a listed file: the nine characters " '+,-.:;\" become '_'.
// Letter case is kept; the resource lookup ignores it. False when out had to cut the name.
bool MapResourceName(const SetupChar* fileName, SetupChar* out, unsigned capacity);

// A file in the way is replaced through a new file beside it, renamed over the target only
// once it is whole. That file's name is the target's plus "~" and three hex digits, which
// vary with run (the process) and attempt; each attempt makes its file new, so a name that
// is already there (a user's file, a link, a folder, a file left by an install that was cut
// off) is never opened and stays as it was. Four characters, as few as a target of 255 needs
// to stay within MAX_PATH, the ANSI file functions' limit. False when out cannot hold it.
const unsigned kPartialTries = 16;
const unsigned kPartialSuffixLength = 4;
bool FormatPartialName(SetupChar* out, unsigned capacity, const SetupChar* target, unsigned run, unsigned attempt);

// The folders a path of folders passes through below its root, shortest first: for
// "C:\A\B\" use gets "C:\A", then "C:\A\B"; for "\\server\share\A\", "\\server\share\A".
// Each is handed over as path itself, ended in place for the call and restored after it.
typedef void (*FolderLevelHandler)(void* context, SetupChar* folder);
void ForEachFolderLevel(SetupChar* path, FolderLevelHandler use, void* context);

// Ends the path right after its last backslash or colon; empty when it has neither.
void CutAfterLastSeparator(SetupChar* path);

// Makes the path end with one backslash ("" becomes "\"). False, and the path unchanged,
// when there is no room for it.
bool EnsureTrailingBackslash(SetupChar* path, unsigned capacity);

// Takes the next row of a notice whose rows end in line feeds, ending it in place.
// Returns 0 at the first empty row or at the end of the text; never reads past the text's NUL.
SetupChar* TakeRow(SetupChar** cursor);

// A manifest list: entries from firstId on, one identifier higher each, until the first
// entry that loads no characters.
typedef unsigned (*EntryLoader)(unsigned id, SetupChar* buffer, unsigned capacity);
typedef void (*EntryHandler)(void* context, SetupChar* entry);
void ForEachListEntry(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryLoader load,
                      EntryHandler use, void* context);

#endif
