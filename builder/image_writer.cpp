// Writing a Setup.exe: the kit's stub and shared resources, the package's own resources and payloads, laid out and written here.
#include "image_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "application_manifest.h"
#include "checksum.h"
#include "codepage.h"
#include "ids.h"
#include "languages.h"
#include "package_format.h"
#include "package_resources.h"

namespace {

const size_t kNoPayload = size_t(-1);

// Hands the installer's bytes in file order to emit(bytes, size, file): the stub, the resource
// section with the payloads read from their files (file: the index in section.files, else
// kNoPayload), and the padding to the file alignment. Empty on success.
template <class Emit>
std::string ForEachChunk(const std::vector<uint8_t>& image, const ResourceSection& section,
                         const SectionPlace& place, Emit emit) {
    uint64_t at = 0;
    std::string problem;
    auto put = [&](const uint8_t* bytes, size_t size, size_t file = kNoPayload) {
        if (problem.empty()) problem = emit(bytes, size, file);
        at += size;
    };
    static const uint8_t zeros[4096] = {};
    auto padTo = [&](uint64_t end) {
        while (problem.empty() && at < end) put(zeros, size_t(std::min<uint64_t>(end - at, sizeof zeros)));
    };
    put(image.data(), image.size());
    put(section.head.data(), section.head.size());
    std::vector<uint8_t> buffer(1 << 20);
    for (size_t index = 0; index < section.files.size(); ++index) {
        const ResourceData& file = section.files[index];
        padTo(uint64_t(place.fileOffset) + file.offset);
        if (!problem.empty()) return problem;
        int in = open(file.sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return "cannot read " + file.sourcePath + ": " + std::strerror(errno);
        for (uint64_t left = file.size; problem.empty();) {
            ssize_t n = read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = "cannot read " + file.sourcePath + ": " + std::strerror(errno);
            else if (uint64_t(n) > left) problem = file.sourcePath + " grew while the installer was built";
            else if (n == 0 && left) problem = file.sourcePath + " shrank while the installer was built";
            else if (n == 0) break;
            else put(buffer.data(), size_t(n), index), left -= uint64_t(n);
        }
        close(in);
    }
    padTo(place.fileOffset + (uint64_t(section.size) + place.fileAlignment - 1) / place.fileAlignment *
                                 place.fileAlignment);
    return problem;
}

// The payloads are copied here rather than handed to the linker: GNU ld computes the image
// checksum two bytes per read call, about 7 s of CPU for 200 MiB. The image checksum sits in
// the header, so a first pass sums the bytes and the second writes them. The first pass also
// computes each payload's CRC-32C without reading it again: the checksum list's entries are
// summed as zeros, filled in after the pass and added to the sum then. The second pass
// computes them once more, so a payload changed in between fails the build instead of making
// an installer that reports itself damaged.
std::string WriteInstaller(const std::string& path, std::vector<uint8_t> image, ResourceSection section,
                           const SectionPlace& place, BackgroundSha256* sha) {
    for (const ResourceData& file : section.files) {
        if (file.checksumSlot < 0) continue;
        if (section.checksumLists.empty()) return "no checksum list for " + file.sourcePath;
        for (const ResourceSection::ChecksumList& list : section.checksumLists) {
            if (uint64_t(SETUP_CHECKSUM_SIZE) * (unsigned(file.checksumSlot) + 1ull) > list.size)
                return "no room in the checksum list for " + file.sourcePath;
            StoreChecksum(section.head.data() + list.at, unsigned(file.checksumSlot), 0);
        }
    }
    PeChecksum checksum;
    std::vector<uint32_t> crcs(section.files.size(), 0), written(section.files.size(), 0);
    std::string problem = ForEachChunk(image, section, place, [&](const uint8_t* bytes, size_t size, size_t file) {
        checksum.Add(bytes, size);
        if (file != kNoPayload) crcs[file] = Crc32c(crcs[file], bytes, unsigned(size));
        return std::string();
    });
    if (!problem.empty()) return problem;
    for (size_t i = 0; i < section.files.size(); ++i) {
        const int slot = section.files[i].checksumSlot;
        if (slot < 0) continue;
        for (const ResourceSection::ChecksumList& at : section.checksumLists) {
            uint8_t* const list = section.head.data() + at.at;
            StoreChecksum(list, unsigned(slot), crcs[i]);
            checksum.Amend(list + SETUP_CHECKSUM_SIZE * unsigned(slot), SETUP_CHECKSUM_SIZE);
        }
    }
    const uint32_t sum = checksum.Finish();
    for (int i = 0; i < 4; ++i) image[place.checksumAt + i] = uint8_t(sum >> (8 * i));
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return "cannot write " + path + ": " + std::strerror(errno);
    problem = ForEachChunk(image, section, place, [&](const uint8_t* bytes, size_t size, size_t file) {
        if (file != kNoPayload) written[file] = Crc32c(written[file], bytes, unsigned(size));
        for (size_t done = 0; done < size;) {
            ssize_t n = write(out, bytes + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            done += size_t(n);
        }
        if (sha) sha->Add(bytes, size);
        return std::string();
    });
    if (close(out) != 0 && problem.empty()) problem = "cannot write " + path + ": " + std::strerror(errno);
    for (size_t i = 0; i < section.files.size() && problem.empty(); ++i)
        if (written[i] != crcs[i]) problem = section.files[i].sourcePath + " changed while the installer was built";
    return problem;
}

}  // namespace

namespace {

// Where the loader finds the string table for a user of the language.
struct StringLookup {
    const std::vector<ResourceItem>* items;
    uint16_t language;
};

const void* StoredString(void* context, unsigned id, unsigned* count) {
    const StringLookup& lookup = *static_cast<const StringLookup*>(context);
    size_t units = 0;
    const uint8_t* at = FindStringEntry(*lookup.items, id, &units, lookup.language);
    *count = unsigned(units);
    return at;
}

// What holds no text of a language among the Russian shared resources, which every installer
// carries: the icon (RT_ICON, RT_GROUP_ICON).
bool NoLanguagesText(const ResourceItem& item) {
    return !item.type.isName && (item.type.number == 3 || item.type.number == 14);
}

}  // namespace

void AddGeneratedResources(const Package& p, std::vector<ResourceItem>* items) {
    ResourceItem manifest;
    manifest.type.number = SETUP_APP_MANIFEST_TYPE;
    manifest.name.number = SETUP_APP_MANIFEST_ID;
    manifest.language = SETUP_LANGUAGE;
    const std::string xml = ApplicationManifest(p);
    manifest.bytes.assign(xml.begin(), xml.end());
    items->push_back(std::move(manifest));
    for (size_t i = 0; i < p.files.size(); ++i) {
        const PackageFile& f = p.files[i];
        if (f.source.empty()) continue;
        ResourceItem item;
        item.type.number = SETUP_PAYLOAD_TYPE;
        item.name.isName = true;
        item.name.name = Utf16(f.payloadName);
        item.language = SETUP_LANGUAGE;
        item.sourcePath = f.source;
        item.sourceSize = f.size;
        item.checksumSlot = int(i);
        items->push_back(std::move(item));
    }
    // Room for every file's entry, which WriteSetupImage fills in while it reads the payloads,
    // and the manifest's behind them, from the string table as the installer will read it. The
    // manifest differs from language to language (the product name, the notice): each gets a
    // list of its own, tagged as its string table is, so the loader picks the two alike.
    std::vector<ResourceItem> lists;
    for (const LanguageTexts& texts : PackageLanguages(p)) {
        ResourceItem list;
        list.type.number = SETUP_CHECKSUMS_TYPE;
        list.name.number = SETUP_CHECKSUMS_ID;
        list.language = FindLanguage(texts.language)->id;
        list.bytes.assign(SETUP_CHECKSUM_SIZE * (p.files.size() + 1), 0);
        list.checksumList = true;
        unsigned listed = 0;
        StringLookup lookup = {items, list.language};
        const unsigned names = ManifestChecksum(StoredString, &lookup, &listed);
        StoreChecksum(list.bytes.data(), unsigned(p.files.size()), names);
        lists.push_back(std::move(list));
    }
    for (ResourceItem& list : lists) items->push_back(std::move(list));
}

namespace {

std::string CollectShared(const Kit& kit, const Package& p, std::vector<ResourceItem>* items, bool uninstaller) {
    bool russian = false;
    for (const LanguageTexts& texts : PackageLanguages(p)) {
        const Language& language = *FindLanguage(texts.language);
        russian |= language.id == SETUP_LANGUAGE;
        std::vector<ResourceItem> shared;
        std::string problem = ReadSharedResources(kit, language, &shared, uninstaller);
        if (!problem.empty()) return problem;
        // Tagged as the package's own texts in the language, whatever the kit's file says.
        for (ResourceItem& item : shared) {
            item.language = language.id;
            items->push_back(std::move(item));
        }
    }
    if (!russian) {
        std::vector<ResourceItem> shared;
        std::string problem = ReadSharedResources(kit, *FindLanguage("ru"), &shared, uninstaller);
        if (!problem.empty()) return problem;
        for (ResourceItem& item : shared)
            if (NoLanguagesText(item)) items->push_back(std::move(item));
    }
    return "";
}

// The package as its uninstaller carries it (WriteUninstallerImage).
Package UninstallerPackage(const Package& p) {
    Package u = p;
    u.notice.clear();
    for (LanguageTexts& texts : u.moreLanguages) texts.notice.clear();
    u.unattended = true;
    // It carries no payload: a packed package's uninstaller is the one of the same package unpacked.
    u.compression = "none";
    u.files.clear();
    for (const PackageFile& f : p.files) {
        if (f.entry == kUninstallerEntry) continue;
        PackageFile listed = f;
        listed.source.clear();
        u.files.push_back(listed);
    }
    return u;
}

}  // namespace

std::string CollectSharedResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items) {
    return CollectShared(kit, p, items, false);
}

std::string WriteUninstallerImage(const Kit& kit, const Package& p, const std::string& path) {
    const Package u = UninstallerPackage(p);
    std::vector<ResourceItem> items;
    std::string problem = CollectShared(kit, u, &items, true);
    if (!problem.empty()) return problem;
    for (ResourceItem& item : PackageResources(u))
        if (item.type.isName || item.type.number != SETUP_DIALOG_TYPE || item.name.isName ||
            item.name.number != IDD_WELCOME)
            items.push_back(std::move(item));
    AddGeneratedResources(u, &items);
    return WriteSetupImage(KitUninstaller(kit, p.unicode), std::move(items), path, nullptr);
}

std::string CollectResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items) {
    std::string problem = CollectSharedResources(kit, p, items);
    if (!problem.empty()) return problem;
    for (ResourceItem& item : PackageResources(p)) items->push_back(std::move(item));
    AddGeneratedResources(p, items);
    return "";
}

std::string WriteSetupImage(const std::string& stubPath, std::vector<ResourceItem> items, const std::string& path,
                            BackgroundSha256* sha) {
    std::string stub;
    if (!ReadWhole(stubPath, &stub)) return "cannot read " + stubPath;
    std::vector<uint8_t> image(stub.begin(), stub.end());
    SectionPlace place;
    ResourceSection section;
    std::string problem = PlanLastSection(image, &place);
    if (problem.empty()) problem = LayOutResources(&items, place.rva, &section);
    if (problem.empty()) problem = AddResourceSection(&image, place, section.size);
    if (problem.empty()) problem = WriteInstaller(path, std::move(image), std::move(section), place, sha);
    return problem;
}
