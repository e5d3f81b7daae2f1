// The reference resource path: a resource script from package.rc.in compiled by windres, the yardstick the written resources are compared with.
#include "windres_reference.h"

#include <fstream>

#include "codepage.h"
#include "image_writer.h"
#include "languages.h"
#include "package_resources.h"
#include "package_format.h"
#include "process.h"
#include "text.h"

namespace {

void Replace(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size())
        text->replace(at, from.size(), to);
}

}  // namespace

std::string RcEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += "\"\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

namespace {

// A STRINGTABLE of these entries, or nothing when there are none: windres takes no empty one.
std::string StringTable(const std::vector<std::pair<unsigned, std::string>>& entries) {
    if (entries.empty()) return "";
    std::string table = "STRINGTABLE\nBEGIN\n";
    for (const auto& [id, text] : entries) table += "    " + std::to_string(id) + " \"" + RcEscape(text) + "\"\n";
    return table + "END";
}

// A language id as a LANGUAGE statement gives it: primary, sub.
std::string LanguageStatement(uint16_t id) {
    return std::to_string(id & 0x3FF) + ", " + std::to_string(id >> 10);
}

// A label's text as a resource script's author writes it, each "&" doubled to show as typed.
std::string Label(const std::string& text) {
    std::string shown(2 * text.size() + 1, '\0');
    CopyForLabel(&shown[0], unsigned(shown.size()), text.c_str());
    return shown.c_str();
}

}  // namespace

std::string ResourceScript(const Package& p, const std::string& tmpl) {
    const std::string begin = "@BEGIN_LANGUAGE@\n", end = "@END_LANGUAGE@\n";
    const size_t from = tmpl.find(begin), to = tmpl.find(end);
    if (from == std::string::npos || to == std::string::npos) return "";
    const std::string part = tmpl.substr(from + begin.size(), to - from - begin.size());
    const std::vector<LanguageTexts> languages = PackageLanguages(p);
    std::string parts;
    for (const LanguageTexts& texts : languages) {
        const Language& language = *FindLanguage(texts.language);
        // Which entries a package has is the writer's; how windres stores them is compared.
        std::vector<std::pair<unsigned, std::string>> named;
        for (const auto& [id, text] : ManifestEntries(p, texts)) named.push_back({id, text});
        std::string script = part;
        Replace(&script, "@LANGUAGE@", LanguageStatement(language.id));
        Replace(&script, "@NAMED_STRINGS@", StringTable(named));
        Replace(&script, "@YES@", RcEscape(language.yes));
        Replace(&script, "@NO@", RcEscape(language.no));
        Replace(&script, "@GREETING@", RcEscape(language.greetingPlaceholder));
        Replace(&script, "@PACKAGE_INTRO@", RcEscape(Label(texts.intro)));
        parts += script;
    }
    std::vector<std::pair<unsigned, std::string>> lists;
    for (size_t i = 0; i < p.folders.size(); ++i) lists.push_back({unsigned(IDS_FIRST_SUBFOLDER + i), p.folders[i]});
    for (size_t i = 0; i < p.files.size(); ++i) lists.push_back({unsigned(IDS_FIRST_FILE + i), p.files[i].entry});
    std::string script = tmpl.substr(0, from) + parts + tmpl.substr(to + end.size());
    // A package of several languages writes its lists as LANGUAGE 0, 0 (LANG_NEUTRAL).
    Replace(&script, "@LIST_LANGUAGE@",
            LanguageStatement(languages.size() == 1 ? FindLanguage(languages[0].language)->id : 0));
    Replace(&script, "@LIST_STRINGS@", StringTable(lists));
    Replace(&script, "@VERSION_TABLE@", p.unicode ? "040904b0" : "040904e4");
    Replace(&script, "@VERSION_CODE_PAGE@", p.unicode ? "1200" : "0x04E4");
    Replace(&script, "@PACKAGE_DESCRIPTION@", RcEscape(p.description));
    Replace(&script, "@PACKAGE_COPYRIGHT@", RcEscape(p.copyright));
    Replace(&script, "@PACKAGE_VERSION_STRING@", RcEscape(p.version));
    std::string numbers;
    for (int i = 0; i < 4; ++i) numbers += (i ? ", " : "") + std::to_string(p.versionParts[i]);
    Replace(&script, "@PACKAGE_VERSION@", numbers);
    // The payloads go straight into the resource section (WriteSetupImage), not through windres.
    Replace(&script, "@PACKAGE_PAYLOADS@", "");
    return script;
}

std::string CollectResourcesWithWindres(const WindresReference& r, const Package& p, const std::string& scratch,
                                        std::vector<ResourceItem>* items) {
    std::string tmpl;
    if (!ReadWhole(r.tmpl, &tmpl)) return "cannot read " + r.tmpl;
    const std::string rc = scratch + "/package.rc", res = scratch + "/package.res";
    {
        std::ofstream script(rc, std::ios::binary);
        script << ResourceScript(p, tmpl);
        if (!script.flush()) return "cannot write " + rc;
    }
    if (Run({r.windres, "-c", "65001", "-I", r.includes[0], "-I", r.includes[1], "-i", rc, "-O", "res", "-o", res})
            .exitCode != 0)
        return "windres failed on the package's resources";
    // The kit's resources are the builder's to gather; the package's own are windres's here.
    std::string problem = CollectSharedResources(r.kit, p, items);
    if (!problem.empty()) return problem;
    std::string bytes;
    if (!ReadWhole(res, &bytes)) return "cannot read " + res;
    problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), items);
    if (!problem.empty()) return res + ": " + problem;
    AddGeneratedResources(p, items);
    return "";
}
