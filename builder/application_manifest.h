// The application manifest: the XML Windows reads from an installer before it starts it.
#ifndef MKINSTALLER_APPLICATION_MANIFEST_H
#define MKINSTALLER_APPLICATION_MANIFEST_H

#include <string>

#include "package.h"

// The application manifest (UTF-8 XML) Windows reads before the installer runs: the package's
// execution level, the Windows versions it was made for, system DPI awareness and, with visual
// styles, the common controls 6.
std::string ApplicationManifest(const Package& p);

#endif
