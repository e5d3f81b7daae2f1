// What differs between the ANSI and the Unicode kit, and between plain and packed packages, as the tests see it.
#include "kit.h"

bool KitIsUnicode() { return KitName() == "unicode" || KitName() == "unicode-lzma"; }

bool KitIsPacked() { return KitName() == "ansi-lzma" || KitName() == "unicode-lzma"; }

bool KitIsKnown(const std::string& name) {
    return name == "ansi" || name == "unicode" || name == "ansi-lzma" || name == "unicode-lzma";
}

std::string KitName() { return EnvOr("E2E_KIT", ""); }

std::string KitFunction(const std::string& function) { return function + (KitIsUnicode() ? "W" : "A"); }

std::string InLogEncoding(const std::string& utf8) { return KitIsUnicode() ? utf8 : InCodePage(utf8, CP_ACP); }

const char kLaunchFunctions[] =
    "KERNEL32.WinExec;KERNEL32.CreateProcessA;KERNEL32.CreateProcessW;USER32.WaitForInputIdle";

std::vector<std::string> ExpectedLaunch(const std::string& commandLine) {
    if (KitIsUnicode()) return {"KERNEL32.CreateProcessW " + commandLine, "USER32.WaitForInputIdle"};
    return {"KERNEL32.WinExec " + commandLine + " show 00000001", "USER32.WaitForInputIdle"};
}

std::vector<std::string> LaunchCalls(const std::vector<RelayCall>& calls) {
    std::vector<std::string> words;
    for (const RelayCall& call : calls) {
        const std::vector<std::string>& a = call.arguments;
        std::string line = call.function;
        if (call.function == "KERNEL32.WinExec" && a.size() == 2) {
            line += " " + a[0] + " show " + a[1];
        } else if ((call.function == "KERNEL32.CreateProcessA" || call.function == "KERNEL32.CreateProcessW") &&
                   a.size() >= 2) {
            // An application name would be the program the system starts, whatever the line says.
            line += (a[0] == "00000000" ? " " : " application " + a[0] + ", ") + a[1];
        }
        words.push_back(line);
    }
    return words;
}
