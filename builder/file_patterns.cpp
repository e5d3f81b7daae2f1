// Expanding wildcard lines of [Files] by walking the Source folder.
#include "file_patterns.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The bytes of the UTF-8 character at name[at]: '?' matches a character, not a byte.
size_t CharacterBytes(const std::string& name, size_t at) {
    size_t end = at + 1;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

bool MatchStep(const std::string& step, const std::string& name) {
    if (name[0] == '.' && step[0] != '.') return false;
    size_t p = 0, n = 0, star = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < step.size() && step[p] == '?') {
            ++p;
            n += CharacterBytes(name, n);
        } else if (p < step.size() && step[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < step.size() && step[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            starName += CharacterBytes(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < step.size() && step[p] == '*') ++p;
    return p == step.size();
}

struct Walker {
    std::string root;
    std::vector<std::string> steps;
    std::vector<std::string>* matches;
    std::string problem;

    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        DIR* d = opendir(folder.c_str());
        if (!d) {
            if (problem.empty()) problem = "cannot read the folder " + folder + ": " + std::strerror(errno);
            return names;
        }
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
        return names;
    }

    void Walk(const std::string& relative, size_t k) {
        const std::string folder = relative.empty() ? root : root + "/" + relative;
        auto below = [&](const std::string& name) { return relative.empty() ? name : relative + "/" + name; };
        const std::string& step = steps[k];
        const bool last = k + 1 == steps.size();
        if (step == "**") {
            Walk(relative, k + 1);
            for (const std::string& name : Names(folder)) {
                struct stat info;
                if (name[0] != '.' && lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                    Walk(below(name), k);
            }
            return;
        }
        std::vector<std::string> names;
        if (IsPattern(step)) {
            for (const std::string& name : Names(folder))
                if (MatchStep(step, name)) names.push_back(name);
        } else {
            names.push_back(step);
        }
        for (const std::string& name : names) {
            struct stat info;
            if (stat((folder + "/" + name).c_str(), &info) != 0) continue;
            if (last && S_ISREG(info.st_mode)) matches->push_back(below(name));
            if (!last && S_ISDIR(info.st_mode)) Walk(below(name), k + 1);
        }
    }
};

}  // namespace

bool IsPattern(const std::string& entry) { return entry.find_first_of("*?") != std::string::npos; }

std::string ExpandPattern(const std::string& root, const std::string& pattern, std::vector<std::string>* matches) {
    Walker walker{root, {}, matches, ""};
    for (size_t start = 0;;) {
        const size_t slash = pattern.find('/', start);
        walker.steps.push_back(pattern.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (walker.steps.back() == "**") walker.steps.push_back("*");
    const size_t first = matches->size();
    walker.Walk("", 0);
    std::sort(matches->begin() + first, matches->end());
    matches->erase(std::unique(matches->begin() + first, matches->end()), matches->end());
    return walker.problem;
}
