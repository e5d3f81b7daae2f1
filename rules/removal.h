// What an uninstall removes and in which order, each path composed whole, and the command line of its second phase.
#ifndef SETUP_REMOVAL_H
#define SETUP_REMOVAL_H

#include "rules.h"
#include "setup_char.h"

// The path of a listed entry, a file or a subfolder, in the install folder (which ends in a
// backslash). False when out cannot hold it whole: a cut path names another file, so the
// entry is then never used.
bool ComposeEntryPath(SetupChar* out, unsigned capacity, const SetupChar* folder, const SetupChar* entry);

// The folders between the install folder and what a path names, shallowest first: for a
// folder of length 5 ("C:\P\") and "C:\P\A\B\f.txt", "C:\P\A" and then "C:\P\A\B". Each is
// handed over as path itself, ended in place for the call and restored after it. Stops at the
// first folder check refuses, and says whether every one passed: an uninstall deletes nothing
// below a folder that is a link, which could lead anywhere.
typedef bool (*FolderCheck)(void* context, const SetupChar* folder);
bool EveryFolderOnTheWay(SetupChar* path, unsigned folderLength, FolderCheck check, void* context);

// A manifest list from its last entry back to its first. The builder lists a subfolder after
// the one it lies in, so backwards each is removed before the folder that holds it.
void ForEachListEntryBackward(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryLoader load,
                              EntryHandler use, void* context);

// The second phase's switch, first of its arguments: the first phase's process handle, which
// the copy inherits, to wait for before it removes the first phase's file.
#define SETUP_WAIT_SWITCH "/WAIT="

// The second phase's command line: the copy's program quoted, the wait switch, /S, the log
// (quoted, when there is one) and the install folder last, since /D= takes the rest of the
// line. False when out cannot hold it whole: cut, it would name another folder or log.
bool FormatSecondPhaseCommand(SetupChar* out, unsigned capacity, const SetupChar* program, unsigned handle,
                              const SetupChar* logPath, const SetupChar* folder);

// Whether the arguments start with the wait switch and a decimal handle that fits 32 bits,
// ended by a blank or the end; the handle goes to *handle. Only the first argument is read, so
// a quoted value of another switch can never be taken for it.
bool ReadWaitSwitch(const SetupChar* arguments, unsigned* handle);

#endif
