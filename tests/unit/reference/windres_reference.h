// A package's own resources made the reference way, for the tests alone: a script from package.rc.in compiled by windres.
#ifndef TESTS_WINDRES_REFERENCE_H
#define TESTS_WINDRES_REFERENCE_H

#include <string>
#include <vector>

#include "kit.h"
#include "package.h"
#include "pe_resources.h"

// Text as a resource-script string literal.
std::string RcEscape(const std::string& text);

// The package's own resource script: in each language its manifest's named strings and
// welcome dialog, then its lists, then its version. A product name or main program left empty
// is left out of the string table. "" when the template lacks its language part.
std::string ResourceScript(const Package& p, const std::string& tmpl);

// Where the reference finds its tools and files.
struct WindresReference {
    std::string windres;       // the cross windres
    std::string tmpl;          // package.rc.in
    std::string includes[2];   // the folders of ids.h and package_format.h
    Kit kit;                   // whose shared resources the builder gathers
};

// The resources as the builder gathered them before it wrote them itself: the shared ones
// (CollectSharedResources), the package's compiled by windres in scratch, and what the
// builder generates itself. Empty on success.
std::string CollectResourcesWithWindres(const WindresReference& r, const Package& p, const std::string& scratch,
                                        std::vector<ResourceItem>* items);

#endif
