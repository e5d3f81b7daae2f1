// A package's own resources made the reference way, for the tests alone: a script from package.rc.in compiled by windres.
#ifndef TESTS_WINDRES_REFERENCE_H
#define TESTS_WINDRES_REFERENCE_H

#include <string>
#include <vector>

#include "package.h"
#include "pe_resources.h"

// Text as a resource-script string literal.
std::string RcEscape(const std::string& text);

// The package's own resource script: the manifest, its welcome dialog's line, its version.
// A product name or main program left empty is left out of the string table.
std::string ResourceScript(const Package& p, const std::string& tmpl);

// Where the reference finds its tools and files.
struct WindresReference {
    std::string windres;       // the cross windres
    std::string tmpl;          // package.rc.in
    std::string includes[2];   // the folders of ids.h and package_format.h
    std::string sharedRes;     // the kit's common-resources.res
};

// The resources as the builder gathered them before it wrote them itself: the shared ones,
// the package's compiled by windres in scratch, and what the builder generates itself.
// Empty on success.
std::string CollectResourcesWithWindres(const WindresReference& r, const Package& p, const std::string& scratch,
                                        std::vector<ResourceItem>* items);

#endif
