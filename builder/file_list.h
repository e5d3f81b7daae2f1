// The [Files] and [Folders] lines of a description into the package's install list.
#ifndef MKINSTALLER_FILE_LIST_H
#define MKINSTALLER_FILE_LIST_H

#include <string>
#include <vector>

#include "description.h"

// Fills the package's files (the main program first) and folders (parents first) from the
// description's lists, each file looked for below source unless sourceOk is false (source is
// no folder, reported already), and the folders its patterns walked. mainProgram is
// MainProgram as stored ("" when missing), given at mainLine. No pattern brings a file named
// in never (the files a build reads and writes besides the payloads). Every problem of the
// lists and their limits becomes a diagnostic.
void ReadFileList(Reader& r, const Description& d, const std::string& source, bool sourceOk,
                  const std::string& mainProgram, const KeyLine& mainLine, const std::vector<std::string>& never = {});

#endif
