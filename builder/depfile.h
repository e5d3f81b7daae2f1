// A make-style dependency file for an installer: build systems read it to rerun mkinstaller when the description, the notice, a payload or the kit changes.
#ifndef MKINSTALLER_DEPFILE_H
#define MKINSTALLER_DEPFILE_H

#include <string>
#include <vector>

#include "kit.h"
#include "package.h"

// The files a package's build reads, as absolute paths: the description, each language's
// notice, every payload in order, the folders its patterns walked (whose times change when an
// entry is added or removed, so a pattern that would match differently reruns the build), the
// kit's stub the installer is written from and its shared resources in each language (and the
// Russian ones, whose icon every installer carries).
std::vector<std::string> PackageInputs(const Kit& kit, const Package& p);

// "target: input ..." with each name escaped as make and Ninja read it. Empty when a name
// holds a line break, which no dependency file can say.
std::string DepfileText(const std::string& target, const std::vector<std::string>& inputs);

// Writes the dependency file under a temporary dot name beside path and renames it over path,
// flushed to disk first (ReplaceDurably). Empty on success.
std::string WriteDepfile(const std::string& path, const std::string& target, const std::vector<std::string>& inputs);

#endif
