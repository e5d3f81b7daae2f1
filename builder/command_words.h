// A command given as one option's value (--sign-command) split into its program and arguments as a shell would split it, with nothing else a shell does.
#ifndef MKINSTALLER_COMMAND_WORDS_H
#define MKINSTALLER_COMMAND_WORDS_H

#include <string>
#include <vector>

// Blanks separate words; '...' keeps everything inside as it is; "..." too, but for \" and \\;
// a backslash outside quotes keeps the next character. No variable, pattern, ~ or redirection
// is expanded, so one of | & ; < > ( ) ` $ outside quotes is refused rather than passed on as
// if a shell had read it. Empty on success, else the problem (words then undefined).
std::string SplitCommandWords(const std::string& command, std::vector<std::string>* words);

#endif
