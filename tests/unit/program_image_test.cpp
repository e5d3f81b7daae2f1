// Whether a main program is one Windows starts, read from its headers in process: each field the check reads, right and wrong.
#include <gtest/gtest.h>

#include <string>

#include "pe_image.h"
#include "program_image.h"
#include "workspace.h"

namespace {

using support::PeHeaders;

const std::string kNoMz = "is no Windows program: it does not begin with \"MZ\"";
const std::string kNoPe =
    "is no Windows program: an MZ file without a PE header (a DOS or 16-bit program), which Windows does not start";

// The headers with the bytes at one place replaced.
std::string With(std::string bytes, size_t at, const std::string& replacement) {
    // The replacement covers as many bytes as it has itself, so the length and every later offset
    // stay as they were. The place must lie within the bytes, since std::string::replace throws
    // when it starts past the end.
    return bytes.replace(at, replacement.size(), replacement);
}

TEST(ProgramImageProblem, EachHeaderFieldTheLoaderReads) {
    // The arguments of PeHeaders are the characteristics, the optional header's magic and the
    // subsystem. In the characteristics 0x2102 adds the DLL bit 0x2000, while 0x0100 lacks the
    // executable bit 0x0002.
    const struct {
        const char* name;
        // The cut files are measured from the PE signature at 0x40, with four bytes of signature
        // and twenty of file header. A cut at 0x40 + 10 leaves six bytes of the file header, and
        // one at 0x40 + 24 leaves it whole with no optional header behind it.
        std::string bytes;
        // Empty for a program that passes; otherwise the whole message is compared, so a change of
        // its wording must be made here too.
        std::string problem;
    } cases[] = {
        {"a GUI program, PE32", PeHeaders(), ""},
        {"a console program, PE32+", PeHeaders(0x0022, 0x20B, 3), ""},
        {"a program with a DOS stub and data after its headers", PeHeaders() + std::string(100000, 'x'), ""},
        {"a text file", "Read me first.\n", kNoMz},
        {"an empty file", "", kNoMz},
        {"the letters alone", "MZ", kNoPe},
        {"MZ in lower case", With(PeHeaders(), 0, "mz"), kNoMz},
        {"a 16-bit program (NE)", With(PeHeaders(), 0x40, "NE"), kNoPe},
        {"e_lfanew past the end", With(PeHeaders(), 0x3C, std::string("\xFF\xFF\x00\x00", 4)), kNoPe},
        {"the file header cut off", PeHeaders().substr(0, 0x40 + 10), "is no Windows program: its PE header is cut off"},
        {"a DLL", PeHeaders(0x2102), "is a DLL, not a program: Windows starts no DLL"},
        {"an object file's header, not executable", PeHeaders(0x0100),
         "is no Windows program: its PE header does not mark it executable"},
        {"no optional header", PeHeaders().substr(0, 0x40 + 24),
         "is no Windows program: its PE header has no optional header"},
        {"a ROM image's magic", PeHeaders(0x0102, 0x107),
         "is no Windows program: its optional header is neither PE32 nor PE32+"},
        {"a driver (native subsystem)", PeHeaders(0x0102, 0x10B, 1),
         "is no program Windows starts for a user: its subsystem is 1, not the Windows GUI (2) or console (3)"},
        {"an EFI application", PeHeaders(0x0102, 0x20B, 10),
         "is no program Windows starts for a user: its subsystem is 10, not the Windows GUI (2) or console (3)"},
    };
    support::Workspace w;
    for (const auto& c : cases) {
        // Each case goes to the same path, so the check has to read the file afresh on each call.
        w.Write("main", c.bytes);
        EXPECT_EQ(ProgramImageProblem(w.dir + "/main"), c.problem) << c.name;
    }
}

}  // namespace
