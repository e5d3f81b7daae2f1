// A signer's command split as sh splits it, and refused where only a shell would know what to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_words.h"

namespace {

// Checks SplitCommandWords, which returns a problem text, or an empty string once it has split the
// command into words. The first test compares the words of commands that need no shell; the second
// gives commands that are empty, left open or in need of a shell, and looks at the returned text.
// Quoting decides between the two: a bare | is refused, while '|' is an ordinary word.
TEST(SplitCommandWords, QuotesAndBackslashesAsShReadsThem) {
    const struct {
        std::string command;
        std::vector<std::string> words;
    } cases[] = {
        {"sign", {"sign"}},
        {"  /opt/sign  --key  k1\t", {"/opt/sign", "--key", "k1"}},
        {"sign 'two words' \"and three words\"", {"sign", "two words", "and three words"}},
        {"sign 'a \"b\" \\c'", {"sign", "a \"b\" \\c"}},
        {"sign \"a \\\"b\\\" \\\\ \\c $x\"", {"sign", "a \"b\" \\ \\c $x"}},
        {"sign back\\ slash \\'q\\'", {"sign", "back slash", "'q'"}},
        {"sign pre'fix'\"ed\" ''", {"sign", "prefixed", ""}},
        {"sign '|' \"&&\" \\;", {"sign", "|", "&&", ";"}},
        {"sign --описание 'Установка Orvanta'", {"sign", "--описание", "Установка Orvanta"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(SplitCommandWords(c.command, &words), "") << c.command;
        EXPECT_EQ(words, c.words) << c.command;
    }
}

TEST(SplitCommandWords, RefusesWhatNeedsAShell) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "the command is empty"},
        {" \t ", "the command is empty"},
        {"sign 'open", "an unclosed ' in \"sign 'open\""},
        {"sign \"open \\\"", "an unclosed \" in \"sign \"open \\\"\""},
        {"sign \\", "a \\ at the end of \"sign \\\" escapes nothing"},
        {"sign $HOME/k", "\"$\" in \"sign $HOME/k\" needs a shell, and mkinstaller runs the command without one; "
                         "quote it, or put the commands in a script and name that"},
    };
    for (const auto& [command, problem] : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(SplitCommandWords(command, &words), problem) << command;
    }
    // Only the phrase is looked for here, since the full text also names the character and the
    // command.
    for (const std::string command : {"a | b", "a && b", "a; b", "a < in", "a > out", "(a)", "a `b`"}) {
        std::vector<std::string> words;
        EXPECT_NE(SplitCommandWords(command, &words).find("needs a shell"), std::string::npos) << command;
    }
}

}  // namespace
