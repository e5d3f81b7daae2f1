// A reader of application manifests for the tests: the XML with its namespaces resolved, and what it asks of Windows.
#ifndef TESTS_SUPPORT_APP_MANIFEST_H
#define TESTS_SUPPORT_APP_MANIFEST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace support {

// One XML element: its namespace URI (resolved from xmlns declarations), local name,
// attributes without namespace declarations, text and children.
struct XmlElement {
    std::string ns, name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<XmlElement> children;
};

// Parses a whole document: the XML declaration, comments, elements and text (no DTD, no
// entities but the five predefined). Empty on success, else what is wrong.
std::string ParseXml(const std::string& text, XmlElement* root);

// What a manifest asks of Windows. Every element the reader meets must be in the namespace
// Windows reads it in: Windows refuses to start a program whose manifest has one elsewhere.
struct AppManifest {
    std::string encoding;  // of the XML declaration
    std::map<std::string, std::string> identity;  // the attributes of the program's own identity
    std::string executionLevel, uiAccess;
    std::vector<std::string> supportedOs;  // the supportedOS Ids in their order
    std::string dpiAware;                  // the text of the dpiAware element
    // The attributes of each dependent assembly's identity.
    std::vector<std::map<std::string, std::string>> dependencies;
};

// Empty on success, else the first element out of place or missing.
std::string ReadAppManifest(const std::vector<uint8_t>& bytes, AppManifest* manifest);

}  // namespace support

#endif
