// Splitting a signer's command into words without a shell: quotes and backslashes as sh reads them, and a refusal for what only a shell would do.
#include "command_words.h"

#include <cstring>

// Words are appended as they end, so a refusal part-way leaves the earlier ones in the list.
// inWord is kept apart from word because a quoted empty string is still an argument: x '' gives
// two words, the second empty.
std::string SplitCommandWords(const std::string& command, std::vector<std::string>* words) {
    words->clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words->push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t end = command.find('\'', i + 1);
            if (end == std::string::npos) return "an unclosed ' in \"" + command + "\"";
            word.append(command, i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < command.size() && command[j] != '"'; ++j) {
                // Inside double quotes a backslash is dropped only before a quote or another
                // backslash; before anything else it stays. Stepping j here also keeps an escaped
                // quote from ending the loop.
                if (command[j] == '\\' && j + 1 < command.size() && (command[j + 1] == '"' || command[j + 1] == '\\')) ++j;
                word += command[j];
            }
            if (j >= command.size()) return "an unclosed \" in \"" + command + "\"";
            // The outer loop's ++i then passes the closing quote, and the word stays open, so a"b
            // c"d is the one word ab cd.
            i = j;
            inWord = true;
        } else if (c == '\\') {
            if (i + 1 >= command.size()) return "a \\ at the end of \"" + command + "\" escapes nothing";
            word += command[++i];
            inWord = true;
        } else if (std::strchr("|&;<>()`$", c)) {
            return std::string("\"") + c + "\" in \"" + command +
                   "\" needs a shell, and mkinstaller runs the command without one; quote it, or put the "
                   "commands in a script and name that";
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words->push_back(word);
    if (words->empty()) return "the command is empty";
    return "";
}
