// The package's own resources written in their binary forms, with no resource compiler: the manifest's string table, the welcome dialog, the version block.
#ifndef MKINSTALLER_PACKAGE_RESOURCES_H
#define MKINSTALLER_PACKAGE_RESOURCES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "package.h"
#include "pe_resources.h"

// Text as the resources store it: UTF-16, without NUL characters. The stub reads every text
// as a C string, so a NUL would end it early; the resource compiler the builder used before
// dropped them too.
std::u16string ResourceText(const std::string& utf8);

// The string table blocks that hold these strings (id, UTF-8 text), in rising block order,
// tagged with the language. Block id / 16 + 1 holds the 16 ids from (block - 1) * 16 on, each
// a count of UTF-16 units and the units, no terminator; an id not given is an empty string there.
// The manifest's named entries of one language, by id, as the string table holds them: only
// those the package has.
std::vector<std::pair<uint16_t, std::string>> ManifestEntries(const Package& p, const LanguageTexts& texts);

std::vector<ResourceItem> StringTableBlocks(const std::vector<std::pair<uint16_t, std::string>>& strings,
                                            uint16_t language = SETUP_LANGUAGE);

// String id's entry among the string table blocks of items, as the resource loader finds it
// for a user of the language: where its UTF-16 units lie in the block's bytes and how many (0,
// and nullptr, when absent).
const uint8_t* FindStringEntry(const std::vector<ResourceItem>& items, unsigned id, size_t* units,
                               uint16_t language = SETUP_LANGUAGE);

// One control of a dialog: a child window, visible, of a class given by name.
struct DialogControl {
    std::string text, className;
    uint32_t id = 0;
    uint32_t style = 0;  // besides WS_CHILD | WS_VISIBLE, which every control has
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

// An extended dialog template (DIALOGEX) with a font, no menu, the default class, no title.
struct DialogTemplate {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t pointSize = 0;
    std::string font;
    std::vector<DialogControl> controls;
};
std::vector<uint8_t> DialogBytes(const DialogTemplate& dialog);

// A version block (VS_VERSIONINFO): the fixed part, one string table (StringFileInfo) and
// one translation (VarFileInfo).
struct VersionBlock {
    uint16_t fileVersion[4] = {}, productVersion[4] = {};
    uint32_t fileOs = 0, fileType = 0;
    std::string stringTable;                                   // its language and code page, "llllcccc" in hex
    std::vector<std::pair<std::string, std::string>> strings;  // key, value (UTF-8)
    uint16_t translation[2] = {};                              // language, code page
};
std::vector<uint8_t> VersionBytes(const VersionBlock& version);

// The package's own resources: in each of its languages, tagged with it, the manifest's named
// strings (an empty product name, main program or notice left out) and the welcome dialog with
// that language's intro; the lists of folders and files once (tagged with the language of a
// package of one, language-neutral in a package of several); the version block.
std::vector<ResourceItem> PackageResources(const Package& p);

#endif
