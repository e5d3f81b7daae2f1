// mkinstaller: turns a package description into a Setup.exe, refusing packages the installer would get wrong.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "depfile.h"
#include "image_writer.h"
#include "interrupt.h"
#include "kit.h"
#include "options.h"
#include "pack.h"
#include "output_files.h"
#include "package.h"
#include "report.h"
#include "sha256.h"
#include "signing.h"
#include "warnings.h"
#include "winget.h"

namespace {

// What signing needs is checked before anything is built: a wrong password or a missing tool
// would otherwise surface only after the whole image was written. Each problem printed; the
// exit code they call for (2 for an invalid option, 1 for a missing program), 0 when signing
// was not asked for or can work.
int CheckSigningFirst(const SigningOptions& signing, Signer* signer) {
    if (!signing.Wanted()) return 0;
    const SigningProblems problems = CheckSigning(signing, signer);
    for (const std::string& problem : problems.invalid) PrintError(problem);
    for (const std::string& problem : problems.missing) PrintError(problem);
    return !problems.invalid.empty() ? 2 : !problems.missing.empty() ? 1 : 0;
}

// The kit and its texts in each language, the welcome dialog's greeting among them, which the
// package's texts are checked against. Exit code, 0 when both are there.
int FindTheKit(const Options& o, Kit* kit, KitTexts* texts) {
    std::string problem = FindKit(o.kit, kit);
    if (!problem.empty()) return Fail(problem);
    problem = ReadKitTexts(*kit, texts);
    if (!problem.empty()) return Fail(problem);
    return 0;
}

// What a build made, for the summary, and the lock on the output's folder, held until the
// summary is printed: without it another build could publish between this one's rename and
// its summary.
struct Built {
    long long size = 0;
    std::string digest;
    // A packed package's payloads and the files they hold; 0 for one not packed.
    unsigned long long packedBytes = 0, packedFrom = 0;
    std::optional<FolderLock> lock;
};

// The steps after reading and checking: tools, resources, image, signature, publication.
int Build(const Options& o, const Kit& kit, const Package& p, const Signer& signer, Built* built) {
    ScratchFolder scratch;
    if (scratch.path.empty()) return Fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    // The uninstaller is written first: it is a payload of the installer, and its size counts
    // in the entry's EstimatedSize.
    Package installed = p;
    if (p.uninstaller) {
        PackageFile& own = installed.files.back();
        own.source = scratch.path + "/" + kUninstallerEntry;
        std::string problem = WriteUninstallerImage(kit, p, own.source);
        struct stat written;
        if (problem.empty() && stat(own.source.c_str(), &written) != 0) problem = "cannot read " + own.source + " back";
        if (!problem.empty()) return Fail(problem);
        own.size = uint64_t(written.st_size);
        installed.payloadBytes += own.size;
    }
    // Packed after the uninstaller is there, which travels packed like any other file.
    if (p.compression != "none") {
        const Package unpacked = installed;
        std::string problem = PackPayloads(unpacked, scratch.path, &installed);
        if (!problem.empty()) return Fail(problem);
        built->packedBytes = PackedBytes(installed);
        built->packedFrom = unpacked.payloadBytes;
    }
    std::vector<ResourceItem> items;
    std::string problem = CollectResources(kit, installed, &items);
    if (!problem.empty()) return Fail(problem);

    PartialOutput partial(o.output);
    if (partial.path.empty()) return Fail("cannot write " + o.output + ": " + std::strerror(partial.error));
    const bool signing = o.signing.Wanted();
    const std::string imagePath = signing ? scratch.path + "/Setup.exe" : partial.path;
    Sha256 written;
    {
        BackgroundSha256 hashing(&written);
        problem = WriteSetupImage(KitStub(kit, p), std::move(items), imagePath, signing ? nullptr : &hashing);
    }
    if (!problem.empty()) return Fail(problem);
    std::string digest = signing ? "" : written.Hex();
    if (signing) {
        problem = Sign(signer, o.signing, imagePath, partial.path, scratch.path, o.quiet);
        if (!problem.empty()) return Fail(problem);
        digest = Sha256OfFile(partial.path);
        if (digest.empty()) return Fail("cannot read the signed " + partial.path + " back for its digest");
    }
    struct stat info;
    if (stat(partial.path.c_str(), &info) != 0) return Fail("cannot write " + o.output + ": " + std::strerror(errno));
    if (!o.depfile.empty()) {
        problem = WriteDepfile(o.depfile, o.output, PackageInputs(kit, p));
        if (!problem.empty()) return Fail(problem);
    }
    // Staged before the installer is published: manifests that cannot be written leave no
    // installer they would have named either.
    StagedManifests manifests;
    if (!o.winget.empty()) {
        problem = manifests.Stage(o.winget, WingetManifests(p, digest));
        if (!problem.empty()) return Fail(problem);
    }
    const FolderLock& lock = built->lock.emplace(partial.folder);
    if (!lock.held) return Fail("cannot lock " + partial.folder + " to publish " + o.output + ": " + std::strerror(lock.error));
    problem = partial.Publish(o.output);
    if (!problem.empty()) return Fail(problem);
    problem = manifests.Publish();
    if (!problem.empty()) return Fail(problem);
    // The output's folder, which a pattern may walk, changed with the rename (and with the
    // dependency file's): the output newer than it, so a build system does not rebuild again.
    if (!o.depfile.empty()) utimensat(AT_FDCWD, o.output.c_str(), nullptr, 0);
    built->size = (long long)info.st_size;
    built->digest = digest;
    return 0;
}

// Every step, in order. Exit code; the summary is printed on success, and what a failed run
// has for --json is in package and built.
int Run(int argc, char** argv, Options* options, Package* package, Built* built) {
    Options& o = *options;
    if (const std::optional<int> exitCode = ParseOptions(argc, argv, &o)) return *exitCode;

    Signer signer;
    const int signingCode = CheckSigningFirst(o.signing, &signer);

    Kit kit;
    KitTexts kitTexts;
    if (int code = FindTheKit(o, &kit, &kitTexts)) return code;

    std::vector<Diagnostic> diagnostics;
    std::vector<std::string> written;
    if (!o.check) written.push_back(o.output);
    if (!o.depfile.empty()) written.push_back(o.depfile);
    ReadPackage(o.description, kitTexts, package, &diagnostics, o.sets, written);
    if (!o.check) CheckOutputIsNoInput(o.output, *package, &diagnostics);
    if (!o.winget.empty() && !package->unattended)
        diagnostics.push_back({package->descriptionPath, 0, false,
                               "--winget for an installer without Unattended = yes: winget's community repository "
                               "takes only installers with silent switches; set Unattended = yes",
                               0, kWingetInteractive});

    const bool valid = ReportDiagnostics(o, package->descriptionPath, &diagnostics);
    if (!valid) return 2;
    if (signingCode) return signingCode;
    const std::string lacking = KitLacks(kit, *package);
    if (!lacking.empty()) return Fail(lacking);
    // Found before the build, so a package the manifests cannot describe gets no installer
    // either.
    if (!o.winget.empty()) {
        const std::vector<std::string> problems = WingetProblems(*package);
        for (const std::string& problem : problems) PrintError(problem);
        if (!problems.empty()) return 1;
    }

    if (!o.check)
        if (int code = Build(o, kit, *package, signer, built)) return code;

    Report(o, *package, !o.check, built->size, built->digest, built->packedBytes, built->packedFrom);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RemoveTemporariesOnSignal();
    Options o;
    Package package;
    Built built;
    const int code = Run(argc, argv, &o, &package, &built);
    if (code != 0 && o.json) Report(o, package, false, 0, "", 0, 0);
    return code;
}
