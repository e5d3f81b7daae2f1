// Dependency files as make and Ninja read them: names with blanks, dollars, hashes and backslashes escaped, line breaks refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depfile.h"

namespace {

TEST(DepfileText, EveryNameReadsBackAsOneName) {
    const std::pair<std::string, std::string> names[] = {
        {"/p/Setup.exe", "/p/Setup.exe"},
        {"/p/Read Me.txt", "/p/Read\\ Me.txt"},
        {"/p/a\tb", "/p/a\\\tb"},
        // Backslashes before a blank are doubled, or they would escape each other instead.
        {"/p/a\\ b", "/p/a\\\\\\ b"},
        {"/p/a\\b", "/p/a\\b"},
        {"/p/$HOME", "/p/$$HOME"},
        {"/p/#1.txt", "/p/\\#1.txt"},
        {"/p/Данные/Отчёт за 2026 год.txt", "/p/Данные/Отчёт\\ за\\ 2026\\ год.txt"},
    };
    for (const auto& [name, escaped] : names) {
        EXPECT_EQ(DepfileText("/p/Setup.exe", {name}), "/p/Setup.exe: \\\n  " + escaped + "\n") << name;
        EXPECT_EQ(DepfileText(name, {}), escaped + ":\n") << name;
    }
}

TEST(DepfileText, ANameWithALineBreakCannotBeWritten) {
    for (const std::string name : {"/p/a\nb", "/p/a\rb"}) {
        EXPECT_EQ(DepfileText("/p/Setup.exe", {"/p/x", name}), "");
        EXPECT_EQ(DepfileText(name, {"/p/x"}), "");
    }
}

}  // namespace
