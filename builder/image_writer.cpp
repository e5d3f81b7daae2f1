// Writing a Setup.exe: the kit's stub and shared resources, the package's own resources and payloads, laid out and written here.
#include "image_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "checksum.h"
#include "codepage.h"
#include "package_format.h"
#include "package_resources.h"

extern char** environ;

namespace {

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFolder() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.find_last_of('/'));
}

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
    uint8_t* const list = section.head.data() + section.checksumListAt;
    for (const ResourceData& file : section.files) {
        if (file.checksumSlot < 0) continue;
        if (uint64_t(SETUP_CHECKSUM_SIZE) * (unsigned(file.checksumSlot) + 1ull) > section.checksumListSize)
            return "no room in the checksum list for " + file.sourcePath;
        StoreChecksum(list, unsigned(file.checksumSlot), 0);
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
        StoreChecksum(list, unsigned(slot), crcs[i]);
        checksum.Amend(list + SETUP_CHECKSUM_SIZE * unsigned(slot), SETUP_CHECKSUM_SIZE);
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

std::string FindKit(const std::string& given, Kit* kit) {
    std::vector<std::string> places;
    if (!given.empty()) {
        places.push_back(given);
    } else {
        const std::string here = ProgramFolder();
        places.push_back(here + "/share/mkinstaller");
        places.push_back(here + "/../share/mkinstaller");
    }
    for (const std::string& place : places)
        if (IsFile(place + "/stub.exe")) {
            kit->dir = place;
            return "";
        }
    return given.empty() ? "the stub's compiled code (stub.exe) was not found beside the program"
                         : "--kit " + given + " holds no kit (no stub.exe there)";
}

std::string KitString(const Kit& kit, unsigned id, std::string* text) {
    const std::string path = kit.dir + "/common-resources.res";
    std::string bytes;
    std::vector<ResourceItem> items;
    if (!ReadWhole(path, &bytes)) return "cannot read " + path;
    std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), &items);
    if (!problem.empty()) return path + ": " + problem;
    // A string table block holds 16 counted UTF-16 strings, ids (block - 1) * 16 and on.
    for (const ResourceItem& item : items) {
        if (item.type.isName || item.type.number != SETUP_STRING_TYPE || item.name.isName || item.name.number != id / 16 + 1)
            continue;
        size_t at = 0;
        for (unsigned index = 0; at + 2 <= item.bytes.size(); ++index) {
            size_t length = item.bytes[at] | item.bytes[at + 1] << 8;
            at += 2;
            if (at + 2 * length > item.bytes.size()) break;
            if (index == id % 16) {
                std::u16string units;
                for (size_t k = 0; k < length; ++k) units.push_back(char16_t(item.bytes[at + 2 * k] | item.bytes[at + 2 * k + 1] << 8));
                *text = Utf8(units);
                return "";
            }
            at += 2 * length;
        }
    }
    return path + ": no string " + std::to_string(id);
}

std::string FindInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

int Run(const std::vector<std::string>& argv, const std::string* stdinText) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdinText) {
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinText) {
        close(pipeFds[0]);
        if (spawned == 0) {
            ssize_t ignored = write(pipeFds[1], stdinText->data(), stdinText->size());
            (void)ignored;
        }
        close(pipeFds[1]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ApplicationManifest(const Package& p) {
    std::string version;
    for (int i = 0; i < 4; ++i) version += (i ? "." : "") + std::to_string(p.versionParts[i]);
    // Written without indentation or comments: every byte of it is in every installer.
    // Every element in the form Windows documents: a namespace Windows does not know for an
    // element, or one declared twice on an element (which restarts Windows XP SP2), makes the
    // whole manifest invalid, and then the installer does not start at all.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\" "
        "xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "<assemblyIdentity type=\"win32\" name=\"mkinstaller.Setup\" version=\"" + version +
        "\" processorArchitecture=\"x86\"/>\n"
        // Without it Windows guesses from the name whether this is an installer: Setup.exe is
        // elevated, a renamed copy is not and its writes under Program Files are redirected to
        // the VirtualStore.
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "<security>\n"
        "<requestedPrivileges>\n"
        "<requestedExecutionLevel level=\"" + p.executionLevel + "\" uiAccess=\"false\"/>\n"
        "</requestedPrivileges>\n"
        "</security>\n"
        "</trustInfo>\n"
        // Without it the Program Compatibility Assistant asks after every install whether the
        // program installed correctly.
        "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        "<application>\n"
        // Windows Vista, 7, 8, 8.1, and 10 and 11, in this order.
        "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
        "</application>\n"
        "</compatibility>\n"
        // Dialogs laid out in dialog units scale with the system font; without it Windows
        // stretches a bitmap of them, blurred, above 100 %.
        "<asmv3:application>\n"
        "<asmv3:windowsSettings>\n"
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>\n"
        "</asmv3:windowsSettings>\n"
        "</asmv3:application>\n";
    // The common controls 6 draw the dialogs in the system's visual style rather than as
    // Windows 95 did.
    if (p.visualStyles)
        xml +=
            "<dependency>\n"
            "<dependentAssembly>\n"
            "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
            "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
            "</dependentAssembly>\n"
            "</dependency>\n";
    return xml + "</assembly>\n";
}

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
    // Room for every file's entry; WriteSetupImage fills them in while it reads the payloads.
    ResourceItem list;
    list.type.number = SETUP_CHECKSUMS_TYPE;
    list.name.number = SETUP_CHECKSUMS_ID;
    list.language = SETUP_LANGUAGE;
    list.bytes.assign(SETUP_CHECKSUM_SIZE * p.files.size(), 0);
    list.checksumList = true;
    items->push_back(std::move(list));
}

std::string CollectResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items) {
    const std::string shared = kit.dir + "/common-resources.res";
    std::string bytes;
    if (!ReadWhole(shared, &bytes)) return "cannot read " + shared;
    std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), items);
    if (!problem.empty()) return shared + ": " + problem;
    for (ResourceItem& item : PackageResources(p)) items->push_back(std::move(item));
    AddGeneratedResources(p, items);
    return "";
}

std::string WriteSetupImage(const Kit& kit, std::vector<ResourceItem> items, const std::string& path,
                            BackgroundSha256* sha) {
    std::string stub;
    if (!ReadWhole(kit.dir + "/stub.exe", &stub)) return "cannot read " + kit.dir + "/stub.exe";
    std::vector<uint8_t> image(stub.begin(), stub.end());
    SectionPlace place;
    ResourceSection section;
    std::string problem = PlanLastSection(image, &place);
    if (problem.empty()) problem = LayOutResources(&items, place.rva, &section);
    if (problem.empty()) problem = AddResourceSection(&image, place, section.size);
    if (problem.empty()) problem = WriteInstaller(path, std::move(image), std::move(section), place, sha);
    return problem;
}
