// Whether a file is a program Windows can start: its MZ and PE headers, read as the loader reads them.
#ifndef MKINSTALLER_PROGRAM_IMAGE_H
#define MKINSTALLER_PROGRAM_IMAGE_H

#include <string>

// Why the file at path is no program Windows starts, as the end of a sentence naming it
// ("is a DLL, ..."), or "" when it is one: an MZ header whose e_lfanew leads to the PE
// signature, a file header that marks an executable image and no DLL, a PE32 or PE32+
// optional header, and the Windows GUI or console subsystem.
std::string ProgramImageProblem(const std::string& path);

#endif
