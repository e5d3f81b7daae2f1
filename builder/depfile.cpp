// Dependency files in the form compilers write them (gcc -MD), which make, Ninja and CMake's DEPFILE read.
#include "depfile.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::string Absolute(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.lexically_normal().string();
}

// A blank ends a name unless escaped, and so do the backslashes right before it; '$' is
// make's and Ninja's variable sign, '#' starts a comment.
bool Escape(const std::string& name, std::string* out) {
    size_t backslashes = 0;
    for (char c : name) {
        if (c == '\n' || c == '\r') return false;
        if (c == ' ' || c == '\t') {
            out->append(backslashes + 1, '\\');
        } else if (c == '#') {
            out->push_back('\\');
        } else if (c == '$') {
            out->push_back('$');
        }
        out->push_back(c);
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return true;
}

}  // namespace

std::vector<std::string> PackageInputs(const Kit& kit, const Package& p) {
    std::vector<std::string> inputs = {Absolute(p.descriptionPath)};
    if (!p.noticePath.empty()) inputs.push_back(Absolute(p.noticePath));
    for (const PackageFile& f : p.files)
        if (!f.source.empty()) inputs.push_back(Absolute(f.source));
    inputs.push_back(Absolute(kit.dir + "/stub.exe"));
    inputs.push_back(Absolute(kit.dir + "/common-resources.res"));
    return inputs;
}

std::string DepfileText(const std::string& target, const std::vector<std::string>& inputs) {
    std::string text;
    if (!Escape(target, &text)) return "";
    text += ":";
    for (const std::string& input : inputs) {
        text += " \\\n  ";
        if (!Escape(input, &text)) return "";
    }
    return text + "\n";
}

std::string WriteDepfile(const std::string& path, const std::string& target, const std::vector<std::string>& inputs) {
    const std::string text = DepfileText(Absolute(target), inputs);
    if (text.empty()) return "cannot write " + path + ": a file name holds a line break";
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            unlink(partial.c_str());
            return "cannot write " + path;
        }
    }
    if (rename(partial.c_str(), path.c_str()) != 0) {
        const std::string problem = "cannot write " + path + ": " + std::strerror(errno);
        unlink(partial.c_str());
        return problem;
    }
    return "";
}
