// The reference resource path: a resource script from package.rc.in compiled by windres, the yardstick the written resources are compared with.
#include "windres_reference.h"

#include <fstream>

#include "codepage.h"
#include "image_writer.h"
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

std::string ResourceScript(const Package& p, const std::string& tmpl) {
    std::string strings;
    auto add = [&](unsigned id, const std::string& text) {
        strings += "    " + std::to_string(id) + " \"" + RcEscape(text) + "\"\n";
    };
    if (!p.productName.empty()) add(IDS_PRODUCT_NAME, p.productName);
    if (!p.mainProgram.empty()) add(IDS_MAIN_EXE, p.mainProgram);
    if (!p.notice.empty()) add(IDS_NOTICE, p.notice);
    if (p.unattended) add(IDS_UNATTENDED, "1");
    for (size_t i = 0; i < p.folders.size(); ++i) add(unsigned(IDS_FIRST_SUBFOLDER + i), p.folders[i]);
    for (size_t i = 0; i < p.files.size(); ++i) add(unsigned(IDS_FIRST_FILE + i), p.files[i].entry);
    std::string script = tmpl;
    Replace(&script, "@PACKAGE_STRINGS@", strings);
    // A resource script's author doubles each "&" of a label that shows it as typed.
    std::string intro(2 * p.intro.size() + 1, '\0');
    CopyForLabel(&intro[0], unsigned(intro.size()), p.intro.c_str());
    Replace(&script, "@PACKAGE_INTRO@", RcEscape(intro.c_str()));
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
    for (const std::string& path : {r.sharedRes, res}) {
        std::string bytes;
        if (!ReadWhole(path, &bytes)) return "cannot read " + path;
        std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), items);
        if (!problem.empty()) return path + ": " + problem;
    }
    AddGeneratedResources(p, items);
    return "";
}
