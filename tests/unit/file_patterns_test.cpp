// Patterns walked in process: each folder listed once whatever the pattern, the folders a walk looked in, links that lead nowhere or out of the root, and the files never matched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_patterns.h"
#include "workspace.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

void Link(const support::Workspace& w, const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), (w.dir + "/" + link).c_str()), 0) << link;
}

// Steps of "**" one after another may match the same folder in many ways; a walk that tried
// each way would list a folder of depth d once for every way of splitting d among them.
TEST(ExpandPattern, EachFolderIsListedOnceHoweverManyStepsMatchIt) {
    support::Workspace w;
    std::string deep;
    for (int level = 0; level < 24; ++level) deep += "d" + std::to_string(level) + "/";
    w.Write(deep + "x", "x");
    w.Write("d0/x", "x");
    w.Write("x", "x");
    for (const std::string& pattern :
         {std::string("**/**/**/**/**/**/**/x"), std::string("**/x"), std::string("**/d*/**/x"), std::string("**")}) {
        SCOPED_TRACE(pattern);
        PatternWalk walk;
        ExpandPattern(w.dir, pattern, {}, &walk);
        EXPECT_EQ(walk.problem, "");
        EXPECT_EQ(walk.folderReads, 25u);
        EXPECT_EQ(walk.folders.size(), 25u);
        EXPECT_EQ(walk.folders.front(), w.dir);
        EXPECT_EQ(walk.folders.back(), w.dir + "/" + deep.substr(0, deep.size() - 1));
        const std::vector<std::string> all = {deep + "x", "d0/x", "x"};
        std::vector<std::string> want = pattern == "**/d*/**/x" ? std::vector<std::string>{deep + "x", "d0/x"} : all;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Joined(walk.matches), Joined(want));
    }
}

// Literal steps are looked up, not listed; the folders they look in are still named.
TEST(ExpandPattern, TheFoldersAWalkLookedIn) {
    support::Workspace w;
    w.Write("docs/guide/a.txt", "a");
    w.Write("docs/guide/b.md", "b");
    w.Write("docs/other/c.txt", "c");
    w.Write("images/p.png", "p");
    const struct {
        const char* pattern;
        const char* matches;
        const char* folders;  // relative to the root, "." for it
        size_t reads;
    } cases[] = {
        {"docs/guide/*.txt", "docs/guide/a.txt", "., docs, docs/guide", 1},
        {"docs/*/*.txt", "docs/guide/a.txt, docs/other/c.txt", "., docs, docs/guide, docs/other", 3},
        {"docs/**", "docs/guide/a.txt, docs/guide/b.md, docs/other/c.txt", "., docs, docs/guide, docs/other", 3},
        {"*/p.png", "images/p.png", "., docs, images", 1},
        {"gone/*", "", ".", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        PatternWalk walk;
        ExpandPattern(w.dir, c.pattern, {}, &walk);
        EXPECT_EQ(Joined(walk.matches), c.matches);
        std::vector<std::string> folders;
        for (const std::string& folder : walk.folders)
            folders.push_back(folder == w.dir ? "." : folder.substr(w.dir.size() + 1));
        EXPECT_EQ(Joined(folders), c.folders);
        EXPECT_EQ(walk.folderReads, c.reads);
    }
}

TEST(ExpandPattern, LinksThatLeadNowhereOrOutOfTheRoot) {
    support::Workspace outside, w;
    outside.Write("secret.txt", "s");
    outside.Write("tree/t.txt", "t");
    w.Write("docs/a.txt", "a");
    w.Write("docs/sub/b.txt", "b");
    Link(w, "nowhere.txt", "docs/dangling.txt");
    Link(w, outside.dir + "/secret.txt", "docs/secret.txt");
    Link(w, outside.dir + "/tree", "docs/tree");
    Link(w, "sub/b.txt", "docs/inside.txt");
    Link(w, "sub", "docs/alias");
    // A link to its own folder: only steps of their own follow it, so the walk ends.
    Link(w, ".", "docs/loop");
    const struct {
        const char* pattern;
        const char* matches;
        const char* dangling;
        const char* outside;  // "link -> target" each
    } cases[] = {
        // "**" follows no link to a folder, but a file it matches may be a link.
        {"docs/**", "docs/a.txt, docs/inside.txt, docs/secret.txt, docs/sub/b.txt", "docs/dangling.txt",
         "docs/secret.txt -> {outside}/secret.txt"},
        // Other steps follow links to folders too; a link to nothing that a step matches might
        // have been a folder.
        {"docs/*/*.txt", "docs/alias/b.txt, docs/loop/a.txt, docs/loop/inside.txt, docs/loop/secret.txt, docs/sub/b.txt, "
                         "docs/tree/t.txt",
         "docs/dangling.txt, docs/loop/dangling.txt",
         "docs/loop/secret.txt -> {outside}/secret.txt, docs/tree -> {outside}/tree"},
        {"docs/dangling.txt", "", "docs/dangling.txt", ""},
        {"docs/*.md", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        PatternWalk walk;
        ExpandPattern(w.dir, c.pattern, {}, &walk);
        EXPECT_EQ(Joined(walk.matches), c.matches);
        EXPECT_EQ(Joined(walk.dangling), c.dangling);
        std::vector<std::string> links;
        for (const auto& [link, target] : walk.outside) links.push_back(link + " -> " + target);
        std::string expected = c.outside;
        for (size_t at; (at = expected.find("{outside}")) != std::string::npos;) expected.replace(at, 9, outside.dir);
        EXPECT_EQ(Joined(links), expected);
    }
}

// The description, the output and the dependency file, under any spelling of their paths,
// whether or not they exist yet.
TEST(ExpandPattern, TheFilesABuildReadsAndWritesAreNeverMatched) {
    support::Workspace w;
    w.Write("package.ini", "[Package]");
    w.Write("Main.exe", "MZ");
    w.Write("Setup.exe", "an earlier build");
    w.Write("sub/keep.txt", "k");
    PatternWalk walk;
    ExpandPattern(w.dir, "**", {w.dir + "/package.ini", w.dir + "/sub/../Setup.exe", w.dir + "/Setup.d", "/nonexistent/x"},
                  &walk);
    EXPECT_EQ(Joined(walk.matches), "Main.exe, sub/keep.txt");
    // Only by their folder: a file of that name elsewhere is matched.
    PatternWalk other;
    ExpandPattern(w.dir, "**", {w.dir + "/sub/package.ini", w.dir + "/Main.exe"}, &other);
    EXPECT_EQ(Joined(other.matches), "Setup.exe, package.ini, sub/keep.txt");
}

}  // namespace
