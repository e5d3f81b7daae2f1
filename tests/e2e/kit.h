// The kit the installers under test were built from (E2E_KIT: ansi, unicode, or either packed), and what differs between the kits, said once.
#ifndef TESTS_E2E_KIT_H
#define TESTS_E2E_KIT_H

#include <windows.h>

#include <string>
#include <vector>

#include "driver.h"

// The kit of this run: its packages are the ones run_e2e.sh names, built from stub.exe (ansi;
// stub-basic.exe for a package without options) or stub-unicode.exe (unicode), or the same
// packages with their payloads packed
// (Compression = lzma) from stub-lzma.exe (ansi-lzma) or stub-unicode-lzma.exe (unicode-lzma).
// main.cpp checks the name before any test runs.
bool KitIsUnicode();
bool KitIsPacked();
std::string KitName();
// Whether name is one of the four kits.
bool KitIsKnown(const std::string& name);

// A system function with a text argument, named as Wine's relay trace names it, in the
// kit's own form: KitFunction("KERNEL32.CreateFile") is KERNEL32.CreateFileA for the ANSI
// kit, KERNEL32.CreateFileW for the Unicode kit.
std::string KitFunction(const std::string& function);

// The bytes a log file (/LOG=) holds for a text given in UTF-8: the ANSI kit writes the
// system's ANSI code page, the Unicode kit UTF-8.
std::string InLogEncoding(const std::string& utf8);

// Every function either kit may start the main program through, for a RelayTrace.
extern const char kLaunchFunctions[];
// The calls of kLaunchFunctions a launch by the command line commandLine makes, as LaunchCalls
// words them: the ANSI kit's WinExec (which waits for the program itself), the Unicode kit's
// CreateProcessW, without an application name, and its WaitForInputIdle.
std::vector<std::string> ExpectedLaunch(const std::string& commandLine);
// The calls of kLaunchFunctions in words: the function, and for WinExec and CreateProcess
// their command line and how the window is shown (WinExec's argument).
std::vector<std::string> LaunchCalls(const std::vector<RelayCall>& calls);

#endif
