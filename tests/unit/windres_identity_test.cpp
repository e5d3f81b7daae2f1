// Installers built with the package's resources written by the builder, against the same built from a resource script compiled by windres: byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ids.h"
#include "image_writer.h"
#include "package.h"
#include "pe_image.h"
#include "windres_reference.h"
#include "workspace.h"

namespace {

using support::ReadFile;
using support::Workspace;

// Names a resource for a failure message: the type by its number, the name as text or as a number.
// A UTF-16 unit of 0x80 or more becomes "?", so the message stays plain ASCII.
std::string Describe(const ResourceItem& item) {
    std::string name;
    if (item.name.isName)
        for (char16_t c : item.name.name) name += c < 0x80 ? char(c) : '?';
    else
        name = std::to_string(item.name.number);
    return "type " + std::to_string(item.type.number) + " " + name;
}

// A strict order by type, name and language. The bytes take no part, so when neither of two items
// comes before the other they are the same resource, whatever they hold; BuildBothWays relies on
// that.
bool Before(const ResourceItem& a, const ResourceItem& b) {
    auto key = [](const ResourceItem& i) {
        // false sorts before true, so within one type the numbered resources come before the named
        // ones.
        return std::make_tuple(i.type.number, i.name.isName, i.name.number, i.name.name, i.language);
    };
    return key(a) < key(b);
}

Kit TheKit() {
    Kit kit;
    // EXPECT_ and not ASSERT_: a fatal assertion returns without a value, which does not compile
    // in a function that returns one. A failure is recorded and the caller goes on with the kit as
    // it stands.
    EXPECT_EQ(FindKit(KIT_DIR, &kit), "");
    return kit;
}

// Builds the installer both ways in a scratch folder; "" when the two are the same bytes,
// else the first resource or byte where they part. The written one is kept at *written.
std::string BuildBothWays(const Package& p, const std::string& dir, std::string* written = nullptr) {
    // Both ways share this one kit, so a difference in the result comes from how the resources
    // were made.
    const Kit kit = TheKit();
    const WindresReference reference = {WINDRES, REFERENCE_TEMPLATE, {RESOURCES_DIR, RULES_DIR}, kit};
    std::vector<ResourceItem> mine, compiled;
    std::string problem = CollectResources(kit, p, &mine);
    if (!problem.empty()) return "writing: " + problem;
    // dir is handed over as well, so every caller gives a scratch folder of its own; the two
    // installers are written there too.
    problem = CollectResourcesWithWindres(reference, p, dir, &compiled);
    if (!problem.empty()) return "windres: " + problem;
    // Resource by resource first, for a message that names the one that differs.
    std::vector<ResourceItem> a = mine, b = compiled;
    // Only the copies are sorted. mine and compiled keep the order they were collected in, since
    // that order is what the writer is given further down.
    std::sort(a.begin(), a.end(), Before);
    std::sort(b.begin(), b.end(), Before);
    // Runs to the end of the shorter list; what the longer one has beyond it is left to the count
    // check after the loop.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // True when the two keys differ. With A, C written and A, B, C compiled, the second step
        // meets C against B and reports it here, before the counts are compared.
        if (Before(a[i], b[i]) || Before(b[i], a[i]))
            return "written " + Describe(a[i]) + " where windres has " + Describe(b[i]);
        if (a[i].bytes != b[i].bytes) {
            // Counts the equal bytes at the front. If one item is the beginning of the other, 10
            // bytes against 12, the count stops at 10, the length of the shorter.
            size_t at = 0;
            while (at < std::min(a[i].bytes.size(), b[i].bytes.size()) && a[i].bytes[at] == b[i].bytes[at]) ++at;
            return Describe(a[i]) + ": " + std::to_string(a[i].bytes.size()) + " bytes written, " +
                   std::to_string(b[i].bytes.size()) + " from windres, the first difference at " + std::to_string(at);
        }
    }
    // Reached only when the shorter list matches the front of the longer one, item by item and
    // byte by byte.
    if (a.size() != b.size())
        return std::to_string(a.size()) + " resources written, " + std::to_string(b.size()) + " with windres";
    const std::string mineExe = dir + "/written.exe", compiledExe = dir + "/compiled.exe";
    // The lists can be moved away because nothing reads them after this; a and b hold copies of
    // their own.
    problem = WriteSetupImage(KitStub(kit, p), std::move(mine), mineExe, nullptr);
    if (problem.empty()) problem = WriteSetupImage(KitStub(kit, p), std::move(compiled), compiledExe, nullptr);
    if (!problem.empty()) return problem;
    const std::string x = ReadFile(mineExe), y = ReadFile(compiledExe);
    // Handed out before the comparison, so the caller has the written installer even when the two
    // differ.
    if (written) *written = x;
    // Two empty files would compare equal and pass for a match.
    if (x.empty()) return "nothing written";
    if (x != y) {
        // The form with both ends given stops at the end of the shorter file, so installers of
        // different lengths are compared without reading past either.
        auto parted = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
        return "the installers differ from byte " + std::to_string(parted.first - x.begin());
    }
    return "";
}

// Reads a description the way the comparison needs it, with the kit's own welcome text as the
// greeting. The package is returned even when an error was found: the expectations inside mark the
// test as failed, and the comparison still runs.
Package Read(const std::string& description) {
    std::string greeting;
    EXPECT_EQ(KitString(TheKit(), IDS_WELCOME, &greeting), "");
    Package p;
    std::vector<Diagnostic> diagnostics;
    ReadPackage(description, greeting, &p, &diagnostics);
    // A test package whose main program is a data file is refused for that alone (mkbroken
    // writes it, make_test_packages.sh); the rest of it is what the comparison is about.
    for (const Diagnostic& d : diagnostics)
        EXPECT_TRUE(!d.error || (d.text.rfind("MainProgram ", 0) == 0 && d.text.find(" is no Windows program") != std::string::npos))
            << d.file << ":" << d.line << ": " << d.text;
    return p;
}

// Full paths of the .ini files directly in the folder, sorted. A folder that can't be opened gives
// an empty list, not an error, so the caller has to check the count.
std::vector<std::string> Descriptions(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The size test comes first so that size() - 4 can't wrap around; it also passes over
            // a file called just ".ini".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) found.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    // readdir promises no order, and sorting makes every run take the packages in the same one.
    std::sort(found.begin(), found.end());
    return found;
}

// The sample, the Cyrillic package and every valid package the end-to-end tests install
// (folders and a notice, two hundred files, names and a notice at their limits, ...).
TEST(WindresIdentity, EveryPackageTheBuildMakesComesOutTheSame) {
    std::vector<std::string> descriptions = Descriptions(TEST_PACKAGES "/stage");
    // Checked before the two descriptions below are put in, so that they don't count towards the
    // six.
    ASSERT_GE(descriptions.size(), 6u) << "the staged test packages are missing";
    descriptions.insert(descriptions.begin(), {SAMPLE_STAGE "/package.ini", BUILT_PACKAGES "/stage/package.ini"});
    for (const std::string& description : descriptions) {
        SCOPED_TRACE(description);
        Workspace s;
        std::string written;
        EXPECT_EQ(BuildBothWays(Read(description), s.dir, &written), "");
        // Compares the path itself, which works because the same literal was inserted into the
        // list above.
        if (description == SAMPLE_STAGE "/package.ini") {
            // Ties the installer written here to the one the build left on disk. EXPECT_TRUE
            // around == keeps the binary contents out of the failure message.
            EXPECT_TRUE(written == ReadFile(SAMPLE_SETUP)) << "the sample differs from the build's own " SAMPLE_SETUP;
        }
    }
}

// Texts the resource script has to escape, values of odd and even lengths (each pads the version
// block differently), characters no check limits, lists over several string blocks.
TEST(WindresIdentity, TextsThatNeedEscapingPaddingOrSeveralBlocksComeOutTheSame) {
    struct Case {
        const char* name;
        std::string package, version, extra;           // lines of [Package], [Version] and after
        std::map<std::string, std::string> files;      // besides Main.exe
    };
    std::string manyFiles = "[Folders]\nA\nA\\B\nC\n[Files]\nMain.exe\n";
    std::map<std::string, std::string> many;
    // Forty files spread over three folders: 0 goes to A/0.txt, 1 to A/B/1.txt, 2 to C/2.txt, 3 to
    // A/3.txt again. A string block holds 16 strings, so a list this long can't fit in one.
    for (int i = 0; i < 40; ++i) {
        const std::string entry = (i % 3 == 0 ? "A/" : i % 3 == 1 ? "A/B/" : "C/") + std::to_string(i) + ".txt";
        manyFiles += entry + "\n";
        // The number is the file's content too, so no two of the files are alike.
        many[entry] = std::to_string(i);
    }
    const Case cases[] = {
        {"quotes and backslashes in the version block", "",
         "Version = 1.2.3.4\nDescription = Установка \"Orvanta\" в C:\\Program Files\\\n"
         "Copyright = © 2026 Orvanta Labs; все права\n",
         "", {}},
        {"odd value lengths and an empty copyright", "", "Version = 6.10\nDescription = a\nCopyright =\n", "", {}},
        {"characters beyond the code page where nothing limits them", "",
         "Version = 65535.0.1\nDescription = Установка 😀\nCopyright = ™ \t tab\n", "", {}},
        {"a notice with tabs, quotes, backslashes and control characters", "Notice = n.txt\n", "", "",
         {{"n.txt", "Условия:\tпункт \"1\"\r\n\\\\server\\share\\\n\x01\x7f end\n\n"}}},
        {"an intro with quotes and a backslash", "Intro = Нажмите \"Да\", чтобы продолжить \\ ok\n", "", "", {}},
        {"ampersands in the intro, a label", "Intro = R&D && Co: согласитесь с &условиями\n", "", "", {}},
        {"folders listed and files over several string blocks", "", "", manyFiles, many},
        {"two languages, the English texts with quotes and ampersands", "Notice = n.txt\nLanguages = ru, en\n", "",
         "[Texts.en]\nProductName = Probe & Sons\nNotice = en.txt\nIntro = Press \"Yes\" & go \\ on\n"
         "[Files]\nMain.exe\n",
         {{"n.txt", "Условия\n"}, {"en.txt", "Terms \"1\"\n"}}},
        {"English alone", "Languages = en\nUnattended = yes\n", "", "", {}},
        {"the Unicode kit", "Unicode = yes\nIntro = Перед установкой ☃ согласитесь\n", "Description = Установка ☃\n", "",
         {}},
        {"two languages in Unicode, English first, over several string blocks", "Unicode = yes\nLanguages = en, ru\n", "",
         "[Texts.ru]\nProductName = Проба ☃\n" + manyFiles, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace s;
        // The package lines follow the [Package] keys directly and so still belong to that
        // section. A case that gives extra must bring its own [Files], because the default one is
        // then left out.
        s.Write("package.ini", "[Package]\nProductName = Orvanta\nMainProgram = Main.exe\n" + c.package +
                                   "[Version]\n" + c.version + (c.extra.empty() ? "[Files]\nMain.exe\n" : c.extra));
        s.Write("Main.exe", support::PeHeaders());
        for (const auto& [path, bytes] : c.files) s.Write(path, bytes);
        EXPECT_EQ(BuildBothWays(Read(s.dir + "/package.ini"), s.dir), "");
    }
}

// The broken test packages leave out what a valid one needs; the strings left out must be
// absent the same way.
TEST(WindresIdentity, PackagesMissingTheirNamesOrFilesComeOutTheSame) {
    struct Case {
        const char* name;
        std::string product, main, notice;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"no product name", "", "Probe.exe", "", {"Probe.exe"}},
        {"no main program", "NoMain", "", "", {"data.bin"}},
        {"no files", "Empty", "Empty.exe", "", {}},
        {"a notice with an empty line, stored as it is", "Gap", "x.exe", "one\n\ntwo", {"x.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace s;
        // Filled in by hand and not through Read, so ReadPackage and its diagnostics have no part
        // in these cases.
        Package p;
        p.productName = c.product;
        p.mainProgram = c.main;
        p.notice = c.notice;
        p.intro = "Перед установкой программы " + c.product + " согласитесь c:";
        p.description = "Установка " + c.product;
        for (const std::string& entry : c.files) {
            s.Write(entry, "bytes of " + entry);
            PackageFile f;
            f.entry = entry;
            f.payloadName = entry;
            // With the next line this turns "Probe.exe" into "PROBE_EXE".
            std::replace(f.payloadName.begin(), f.payloadName.end(), '.', '_');
            std::transform(f.payloadName.begin(), f.payloadName.end(), f.payloadName.begin(), ::toupper);
            f.source = s.dir + "/" + entry;
            // Taken from the file just written, so size and content agree: "bytes of data.bin"
            // makes 17.
            f.size = ReadFile(f.source).size();
            p.files.push_back(f);
        }
        EXPECT_EQ(BuildBothWays(p, s.dir), "");
    }
}

// Quotes are doubled and backslashes too, a line break or tab becomes a backslash and a letter,
// and Cyrillic passes unchanged.
TEST(RcEscape, TextBecomesOneResourceScriptLiteral) {
    // The text first, then what stands between the literal's quotes. The right side is escaped
    // once more for C++: "two\\nlines" holds a backslash and an n, no line break.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"C:\\Apps\\", "C:\\\\Apps\\\\"},
        {"two\nlines", "two\\nlines"},
        {"a\tb", "a\\tb"},
        {"Установка", "Установка"},
    };
    for (const auto& [text, literal] : cases) EXPECT_EQ(RcEscape(text), literal) << text;
}

}  // namespace
