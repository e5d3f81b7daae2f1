// Registry keys as the Windows-side tests compare them.
#include "registry.h"

#include "driver.h"

// GoogleTest finds this by argument-dependent lookup and prints a mismatched value with it, such
// as type 1 "1.2.3" for a REG_SZ.
void PrintTo(const Value& v, std::ostream* out) { *out << "type " << v.type << " \"" << v.data << "\""; }

std::optional<Values> ReadKey(HKEY root, const std::string& path) {
    HKEY key = 0;
    // Any failure to open gives nullopt, which stays distinct from the empty map of a key without
    // values.
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    Values values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The call overwrites both lengths with the actual ones, so each pass sets them back to
        // the capacities: characters for the name, bytes for the data.
        DWORD nameLength = 256, type = 0, size = 0;
        BYTE data[2048];
        size = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, 0, &type, data, &size) != ERROR_SUCCESS) break;
        std::string text;
        if (type == REG_DWORD && size == 4) text = std::to_string(*reinterpret_cast<DWORD*>(data));
        else if (type == REG_SZ) {
            // The size counts the terminator; a value written without one has none to drop.
            std::wstring wide(reinterpret_cast<wchar_t*>(data), size / 2);
            if (!wide.empty() && wide.back() == 0) wide.pop_back();
            text = Utf8(wide);
        }
        else text = "(" + std::to_string(size) + " bytes)";
        // A key's default value has an empty name and lands under "".
        values[Utf8(name)] = {type, text};
    }
    RegCloseKey(key);
    return values;
}

std::vector<std::string> Subkeys(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    HKEY key = 0;
    // Here an unopened key looks the same as one without subkeys.
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Room for the longest key name, 255 characters, and its terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, 0, 0, 0, 0) != ERROR_SUCCESS) break;
        names.push_back(Utf8(name));
    }
    RegCloseKey(key);
    return names;
}
