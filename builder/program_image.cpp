// Reading the headers of a main program: the DOS stub's MZ, e_lfanew, the PE signature, the file header's characteristics, the optional header's magic and subsystem.
#include "program_image.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// The fields of the PE format this check reads, as the format documents them.
const size_t kLfanewAt = 0x3C;
const uint16_t kExecutableImage = 0x0002, kDll = 0x2000;
const uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;
const uint16_t kWindowsGui = 2, kWindowsConsole = 3;
const size_t kSubsystemAt = 68;  // in the optional header, the same in PE32 and PE32+

uint16_t Get16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Get32(const std::vector<unsigned char>& b, size_t at) { return Get16(b, at) | uint32_t(Get16(b, at + 2)) << 16; }

}  // namespace

std::string ProgramImageProblem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Linkers put the PE header within the first kilobytes; 64 KiB leave room for any DOS stub.
    std::vector<unsigned char> head(64 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z')
        return "is no Windows program: it does not begin with \"MZ\"";
    const uint32_t pe = head.size() >= kLfanewAt + 4 ? Get32(head, kLfanewAt) : 0;
    // The signature, the file header (20 bytes) and the optional header up to its subsystem.
    if (head.size() < kLfanewAt + 4 || pe > head.size() - 4 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 ||
        head[pe + 3] != 0)
        return "is no Windows program: an MZ file without a PE header (a DOS or 16-bit program), which Windows does "
               "not start";
    const size_t fileHeader = pe + 4, optional = fileHeader + 20;
    if (optional > head.size()) return "is no Windows program: its PE header is cut off";
    const uint16_t optionalSize = Get16(head, fileHeader + 16), characteristics = Get16(head, fileHeader + 18);
    if (characteristics & kDll) return "is a DLL, not a program: Windows starts no DLL";
    if (!(characteristics & kExecutableImage)) return "is no Windows program: its PE header does not mark it executable";
    if (optionalSize < kSubsystemAt + 2 || optional + kSubsystemAt + 2 > head.size())
        return "is no Windows program: its PE header has no optional header";
    const uint16_t magic = Get16(head, optional), subsystem = Get16(head, optional + kSubsystemAt);
    if (magic != kPe32 && magic != kPe32Plus) return "is no Windows program: its optional header is neither PE32 nor PE32+";
    if (subsystem != kWindowsGui && subsystem != kWindowsConsole)
        return "is no program Windows starts for a user: its subsystem is " + std::to_string(subsystem) +
               ", not the Windows GUI (2) or console (3)";
    return "";
}
