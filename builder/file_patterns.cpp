// Expanding wildcard lines of [Files] by walking the Source folder once, every step of the pattern at a time.
#include "file_patterns.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace {

// The bytes of the UTF-8 character at name[at]: '?' matches a character, not a byte.
size_t CharacterBytes(const std::string& name, size_t at) {
    size_t end = at + 1;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// Matches left to right and keeps only the latest '*' to go back to. With "*.c" and "a.b.c", the
// first '.' matches, 'b' fails against 'c', and the star takes in more until the last ".c" fits.
// Going back to an earlier star is not needed: a later one can take in whatever the earlier one
// would have.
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
            // The star takes in a whole UTF-8 character, so a following '?' never starts in the
            // middle of one.
            starName += CharacterBytes(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < step.size() && step[p] == '*') ++p;
    return p == step.size();
}

// Gives "" when the path cannot be resolved; callers must test for that before comparing.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

// A file by its folder's identity and its name: the same file under any spelling of its path,
// and one that is not there yet.
using Place = std::tuple<dev_t, ino_t, std::string>;

// What a folder's entry is to the walk: the steps that go on below it, and whether it is to
// be matched as a file.
struct Next {
    // Kept apart because a symbolic link to a folder may be entered for below but not for
    // belowUnfollowed.
    std::set<size_t> below, belowUnfollowed;  // steps after a matching step; "**" steps going on
    bool file = false;
};

// Walks the tree with a set of step indexes active in each folder, so alternatives such as "**"
// staying or ending are followed together, in one visit.
struct Walker {
    std::string root, realRoot;
    std::vector<std::string> steps;
    std::set<Place> never;
    PatternWalk* walk;

    bool Wildcard(size_t k) const { return steps[k] == "**" || IsPattern(steps[k]); }
    bool Last(size_t k) const { return k + 1 == steps.size(); }

    // The steps active in a folder with those that "**" matching no folder adds.
    std::set<size_t> Closed(std::set<size_t> states) const {
        for (auto at = states.begin(); at != states.end(); ++at)
            if (steps[*at] == "**" && !Last(*at)) states.insert(*at + 1);
        return states;
    }

    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        ++walk->folderReads;
        DIR* d = opendir(folder.c_str());
        if (!d) {
            // Only the first unreadable folder is kept; the walk goes on with the others.
            if (walk->problem.empty()) walk->problem = "cannot read the folder " + folder + ": " + std::strerror(errno);
            return names;
        }
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    // A link the walk goes through: where it leads, if out of the root, said once.
    void Through(const std::string& relative, const std::string& path) {
        const std::string target = RealPath(path);
        if (target.empty() || realRoot.empty()) return;
        // The added '/' keeps a sibling out: with root /src, /src2/a is outside though it begins
        // with the same letters.
        if (target == realRoot || target.compare(0, realRoot.size() + 1, realRoot + "/") == 0) return;
        walk->outside.push_back({relative, target});
    }

    // Recursion ends even where links form a loop: entering a link uses up a step of the pattern,
    // and "**", which uses up none, enters real folders only.
    void Visit(const std::string& relative, const std::set<size_t>& arriving) {
        const std::set<size_t> states = Closed(arriving);
        const std::string folder = relative.empty() ? root : root + "/" + relative;
        walk->folders.push_back(folder);
        struct stat self;
        const bool known = !never.empty() && stat(folder.c_str(), &self) == 0;
        std::map<std::string, Next> next;
        bool listed = false;
        for (size_t k : states) listed |= Wildcard(k);
        // A folder where only literal steps are active is not listed; their names are looked up
        // directly below.
        if (listed)
            for (const std::string& name : Names(folder))
                for (size_t k : states) {
                    if (steps[k] == "**") {
                        if (name[0] != '.') next[name].belowUnfollowed.insert(k);
                    } else if (IsPattern(steps[k]) && MatchStep(steps[k], name)) {
                        if (Last(k)) next[name].file = true;
                        else next[name].below.insert(k + 1);
                    }
                }
        for (size_t k : states)
            if (!Wildcard(k)) {
                if (Last(k)) next[steps[k]].file = true;
                else next[steps[k]].below.insert(k + 1);
            }
        // Entries are gathered by name first, so a folder reached by several steps is visited once
        // with all of them.
        for (const auto& [name, what] : next) {
            const std::string path = folder + "/" + name, below = relative.empty() ? name : relative + "/" + name;
            struct stat link, target;
            // A literal step may name something that does not exist here; that is simply no match.
            if (lstat(path.c_str(), &link) != 0) continue;
            const bool isLink = S_ISLNK(link.st_mode);
            if (isLink && stat(path.c_str(), &target) != 0) {
                // A broken link that only "**" came across is ignored, since "**" would not have
                // followed it.
                if (what.file || !what.below.empty()) walk->dangling.push_back(below);
                continue;
            }
            if (!isLink) target = link;
            const bool followed = (what.file && S_ISREG(target.st_mode)) || (!what.below.empty() && S_ISDIR(target.st_mode));
            if (isLink && followed) Through(below, path);
            if (what.file && S_ISREG(target.st_mode) && !(known && never.count({self.st_dev, self.st_ino, name})))
                walk->matches.push_back(below);
            std::set<size_t> states = S_ISDIR(target.st_mode) ? what.below : std::set<size_t>();
            if (!isLink && S_ISDIR(link.st_mode)) states.insert(what.belowUnfollowed.begin(), what.belowUnfollowed.end());
            if (!states.empty()) Visit(below, states);
        }
    }
};

}  // namespace

bool IsPattern(const std::string& entry) { return entry.find_first_of("*?") != std::string::npos; }

void ExpandPattern(const std::string& root, const std::string& pattern, const std::vector<std::string>& never,
                   PatternWalk* walk) {
    Walker walker{root, RealPath(root), {}, {}, walk};
    for (size_t start = 0;;) {
        const size_t slash = pattern.find('/', start);
        walker.steps.push_back(pattern.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (walker.steps.back() == "**") walker.steps.push_back("*");
    for (const std::string& path : never) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        struct stat info;
        // The folder is identified, not the file, so an output not yet written is still kept out.
        // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        if (stat(folder.c_str(), &info) == 0) walker.never.insert({info.st_dev, info.st_ino, path.substr(slash + 1)});
    }
    walker.Visit("", {0});
    // The walk's order is not yet byte order: it enters folder "a" before it reaches "a.txt", but
    // '.' sorts before '/', so "a.txt" belongs ahead of "a/b".
    std::sort(walk->matches.begin(), walk->matches.end());
}
