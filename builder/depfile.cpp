// Dependency files in the form compilers write them (gcc -MD), which make, Ninja and CMake's DEPFILE read.
#include "depfile.h"

#include "interrupt.h"
#include "output_files.h"
#include "package_format.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// A folder's name without a trailing slash, as build systems spell folders.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    std::string normal = absolute.empty() ? path : absolute.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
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
    const std::vector<LanguageTexts> languages = PackageLanguages(p);
    for (const LanguageTexts& language : languages)
        if (!language.noticePath.empty()) inputs.push_back(Absolute(language.noticePath));
    for (const PackageFile& f : p.files)
        if (!f.source.empty()) inputs.push_back(Absolute(f.source));
    for (const std::string& folder : p.walkedFolders) inputs.push_back(Absolute(folder));
    inputs.push_back(Absolute(KitStub(kit, p)));
    if (p.uninstaller) inputs.push_back(Absolute(KitUninstaller(kit, p.unicode)));
    // The Russian shared resources are read for their icon whatever the languages.
    bool russian = false;
    for (const LanguageTexts& language : languages) {
        const Language& known = *FindLanguage(language.language);
        russian |= known.id == SETUP_LANGUAGE;
        inputs.push_back(Absolute(SharedResourcesPath(kit, known)));
        if (p.uninstaller) inputs.push_back(Absolute(SharedResourcesPath(kit, known, true)));
    }
    if (!russian) inputs.push_back(Absolute(SharedResourcesPath(kit, KnownLanguages()[0])));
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
    // A name of its own beside the file, so builds writing one dependency file at once never
    // share a temporary, and a signal removes it; a dot name, which no wildcard of a pattern
    // over the same folder matches.
    const size_t slash = path.find_last_of('/');
    std::string partial = (slash == std::string::npos ? "." + path : path.substr(0, slash + 1) + "." + path.substr(slash + 1)) + ".XXXXXX";
    int fd, slot;
    {
        SignalsHeld held;
        fd = mkstemp(partial.data());
        slot = fd < 0 ? -1 : RemoveOnSignal(partial, false);
    }
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    std::string problem;
    for (size_t done = 0; done < text.size() && problem.empty();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) problem = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
        else done += size_t(n);
    }
    if (close(fd) != 0 && problem.empty()) problem = "cannot write " + path + ": " + std::strerror(errno);
    if (problem.empty() && fchmodat(AT_FDCWD, partial.c_str(), 0644, 0) != 0)
        problem = "cannot write " + path + ": " + std::strerror(errno);
    if (problem.empty()) {
        const std::string replaced = ReplaceDurably(partial, path);
        if (!replaced.empty()) problem = "cannot write " + path + ": " + replaced;
    }
    if (!problem.empty()) unlink(partial.c_str());
    Forget(slot);
    return problem;
}
