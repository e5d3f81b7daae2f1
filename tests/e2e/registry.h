// Registry keys as the Windows-side tests compare them: every value of a key, and the names of its subkeys.
#ifndef TESTS_E2E_REGISTRY_H
#define TESTS_E2E_REGISTRY_H

#include <windows.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A registry value as a test compares it: its type and its data, a string in UTF-8 or a DWORD
// in decimal.
struct Value {
    DWORD type;
    std::string data;
    bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};
using Values = std::map<std::string, Value>;

void PrintTo(const Value& v, std::ostream* out);

// Every value of the key, read through the W functions so that both kits' texts come out as
// written; none when the key is absent.
std::optional<Values> ReadKey(HKEY root, const std::string& path);

// The names of the key's subkeys.
std::vector<std::string> Subkeys(HKEY root, const std::string& path);

#endif
