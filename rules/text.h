// Bounded text helpers: every write stays inside its buffer and reports whether the whole text fit.
#ifndef SETUP_TEXT_H
#define SETUP_TEXT_H

#include "setup_char.h"

// Length of a NUL-terminated text.
unsigned TextLength(const SetupChar* text);

// The one bounded copy: writes at most capacity - 1 characters and a NUL.
// Returns false when the source had to be cut (or capacity is 0).
bool CopyText(SetupChar* dest, unsigned capacity, const SetupChar* source);

// Copies source with each "&" doubled: a label (a static control) takes "&" for the mark of
// the next letter's mnemonic, underlined, and "&&" for one "&", so a name set into a label
// shows as typed. Cut where the next character, or the pair, does not fit, never between the
// two; false then (or when capacity is 0).
bool CopyForLabel(SetupChar* dest, unsigned capacity, const SetupChar* source);

// Appends behind the text already in dest; false when the result was cut.
bool AppendText(SetupChar* dest, unsigned capacity, const SetupChar* source);

// Expands each %s of format with the next argument in order ("%%" is a percent sign).
// Unlike wsprintfA, which may write up to 1,024 bytes, it never writes past capacity;
// a text that does not fit ends where the cut happened and the result is false.
bool FormatText(SetupChar* dest, unsigned capacity, const SetupChar* format, const SetupChar* first,
                const SetupChar* second = 0);

// A registry read leaves `size` characters in buffer (its bytes, counted in characters where
// they are read), not always with a NUL among them.
// Terminates the string inside the buffer; false when the bytes hold no whole string
// (nothing read, or every byte of the buffer used without a terminator).
bool TerminateReadText(SetupChar* buffer, unsigned capacity, unsigned size);

#endif
