// mkbroken: writes deliberately damaged test installers with mkinstaller's own image writer, skipping every check.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "checksum.h"
#include "codepage.h"
#include "image_writer.h"
#include "pack.h"
#include "package.h"
#include "package_format.h"
#include "package_resources.h"
#include "pe_image.h"
#include "rules.h"

namespace {

// The options fill a Package, either entry by entry or through ReadPackage, which is then
// optionally packed, turned into a list of ResourceItem by CollectResources and written by
// WriteSetupImage. Each kind of damage belongs to one stage of that path, and the stage decides
// what still agrees with it: DamageStream edits packed files before their checksums exist,
// FlipPayloadByte and FlipName edit the resource list around checksums of intact data, and
// PayloadOutside patches the finished image. The stages share one problem string, where empty
// means success, and the first failure skips the later building steps.
const char kUsage[] =
    "usage: mkbroken -o Setup.exe --kit DIR [--product NAME] [--main FILE] [--notice TEXTFILE] [--source DIR]\n"
    "                [--folder F]... [--file ENTRY[=PATH]]... [--no-payload ENTRY]... [--drop TYPE:ID]...\n"
    "                [--flip-byte ENTRY] [--flip-name ENTRY] [--payload-outside ENTRY] [--no-checksums]\n"
    "                [--checksum-count N] [--description PACKAGE.ini] [--unicode] [--pack]\n"
    "                [--cut-stream ENTRY] [--lie-size ENTRY=DELTA]\n"
    "--description reads the package as mkinstaller reads it and writes what mkinstaller would,\n"
    "whatever mkinstaller refuses in it (a main program that is no program, ...), in place of\n"
    "--product, --main, --notice, --folder and --file.\n"
    "The notice is stored byte for byte; an entry named by --no-payload is listed without its bytes;\n"
    "--drop removes a shared resource (e.g. 5:13, the progress dialog); --flip-byte stores the\n"
    "entry's payload with its middle byte inverted and the checksum of the intact file;\n"
    "--flip-name stores the entry's name in the string table with one bit changed and the\n"
    "checksum of the intact manifest; --payload-outside gives the entry's payload a size that\n"
    "reaches past the image; --no-checksums leaves the checksum list out; --checksum-count gives\n"
    "it N entries in all (a whole list has one per file and the manifest's). --unicode writes the\n"
    "package for the Unicode kit, as mkinstaller does with --set Package.Unicode=yes. --pack packs\n"
    "the payloads as mkinstaller does with --set Package.Compression=lzma (an entry without its\n"
    "bytes stays so), for the packing stub; then --flip-byte inverts a byte of the packed payload,\n"
    "--cut-stream drops the last byte of the entry's packed payload and --lie-size adds DELTA to\n"
    "the file size its header gives, both before the checksums are taken, so they match the damage.\n";

// Handles bad arguments: the usage text follows the problem and the exit code is 2, while a
// failure during building prints the problem alone and exits with 1.
int Fail(const std::string& problem) {
    std::fprintf(stderr, "mkbroken: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Damage the checksum cannot miss: the payload comes from a copy of the file with one byte
// inverted, while the checksum list keeps the intact file's entry. Empty on success.
std::string FlipPayloadByte(const Package& p, std::string entry, const std::string& scratch,
                            std::vector<ResourceItem>* items) {
    // Entries are kept with backslashes, so "bin/app.dll" given on the command line has to become
    // "bin\app.dll" before it can equal one.
    for (char& c : entry)
        if (c == '/') c = '\\';
    ResourceItem* list = nullptr;
    // The list is itself one of the items, so it is looked up first; the payload may stand before
    // or after it.
    for (ResourceItem& item : *items)
        if (item.checksumList) list = &item;
    for (ResourceItem& item : *items) {
        // A slot is both the file's index in p.files and its position in the checksum list; a
        // negative slot marks an item that has no checksum of its own.
        if (item.checksumSlot < 0 || p.files[size_t(item.checksumSlot)].entry != entry) continue;
        std::string bytes;
        if (!ReadWhole(item.sourcePath, &bytes) || bytes.empty()) return "cannot flip a byte of " + item.sourcePath;
        // StoreChecksum writes at the slot's position, so the list must already reach it: slot 2
        // needs room for at least three entries.
        if (!list || list->bytes.size() < SETUP_CHECKSUM_SIZE * (size_t(item.checksumSlot) + 1))
            return "no checksum list entry for " + entry;
        // This must come before the inversion, while bytes still holds the intact content. With
        // --pack that content is the packed payload, because packing has already redirected the
        // source.
        StoreChecksum(list->bytes.data(), unsigned(item.checksumSlot), Crc32c(0, bytes.data(), unsigned(bytes.size())));
        // Inverting all eight bits guarantees a different value whatever the byte was. Five bytes
        // change at index 2, a single byte at index 0; the empty file was refused above.
        bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]);
        // The damage goes into a copy in scratch, so the file named by the user stays as it is.
        // The copy must exist until the image has been written.
        item.sourcePath = scratch + "/flipped";
        if (!(std::ofstream(item.sourcePath, std::ios::binary) << bytes)) return "cannot write " + item.sourcePath;
        // Without a slot, the image writer has no reason to take a checksum of the flipped copy,
        // so the intact one stored above stays in the list.
        item.checksumSlot = -1;
        return "";
    }
    return "--flip-byte " + entry + ": no such payload";
}

// Damage the manifest's checksum cannot miss: the entry's name in the string table with one
// bit of its last unit changed (".bin" becomes ".bil"), written after the checksum was taken
// of the intact name. Empty on success.
std::string FlipName(const Package& p, std::string entry, std::vector<ResourceItem>* items) {
    for (char& c : entry)
        if (c == '/') c = '\\';
    for (size_t i = 0; i < p.files.size(); ++i) {
        if (p.files[i].entry != entry) continue;
        size_t units = 0;
        // The string's id follows the file's index, so p.files must still be in the order in which
        // CollectResources saw it.
        const uint8_t* at = FindStringEntry(*items, unsigned(IDS_FIRST_FILE + i), &units);
        if (!at || units == 0) return "--flip-name " + entry + ": not in the string table";
        // The entry comes back as a read-only pointer into the bytes of some item. Finding the
        // item whose range holds it gives an offset to write through. Units are two bytes, low
        // byte first: for the 7 units of "app.bin" the offset is 12, where 0x6E ("n") becomes 0x6C
        // ("l"). The length stays the same, so the strings after it still parse.
        for (ResourceItem& item : *items)
            if (at >= item.bytes.data() && at < item.bytes.data() + item.bytes.size())
                item.bytes[size_t(at - item.bytes.data()) + 2 * (units - 1)] ^= 0x02;
        return "";
    }
    return "--flip-name " + entry + ": no such file";
}

// A resource directory that says a payload is larger than the image: its data entry's size
// rewritten in the image on disk. Empty on success.
std::string PayloadOutside(const std::string& output, const std::string& payloadName) {
    // Works on the finished file, since the data entry's place is known only once the image is
    // laid out. payloadName must already be in its mapped, upper-case form.
    support::PeImage image;
    std::string problem = image.Load(output);
    if (!problem.empty()) return problem;
    const support::ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, Utf16(payloadName));
    const uint8_t* entry = payload ? image.AtRva(payload->dataEntryRva, 16) : nullptr;
    if (!entry) return "--payload-outside: no payload " + payloadName;
    // A resource data entry is 16 bytes: the data's RVA, then its size at offset 4, then code page
    // and a reserved field. The pointer's distance from the start of the loaded file is the offset
    // on disk.
    const long sizeAt = long(entry - image.file.data()) + 4;
    // Little-endian 0x7FFF0000, just under 2 GiB, so the value stays positive even when read as a
    // signed number.
    const uint8_t huge[4] = {0x00, 0x00, 0xFF, 0x7F};
    // Opening for both reading and writing keeps the existing content; opening for writing alone
    // would truncate the image.
    std::fstream file(output, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.seekp(sizeAt) || !file.write(reinterpret_cast<const char*>(huge), sizeof huge))
        return "cannot write " + output;
    return "";
}

// The payloads packed as mkinstaller packs them (pack.h), each file's source pointed at its
// packed payload in scratch. A file listed without its bytes has no payload to pack, and
// stays without one. Empty on success.
std::string PackFiles(Package* p, const std::string& scratch) {
    // A copy, so the packer sees the package's other settings but only the files that have bytes.
    Package withBytes = *p;
    withBytes.files.clear();
    // Maps a position in the packed list back to one in p->files. If the second of three files has
    // no source, listed is {0, 2} and packed file 1 belongs to file 2.
    std::vector<size_t> listed;
    for (size_t i = 0; i < p->files.size(); ++i) {
        if (p->files[i].source.empty()) continue;
        withBytes.files.push_back(p->files[i]);
        listed.push_back(i);
    }
    Package packed;
    std::string problem = PackPayloads(withBytes, scratch, &packed);
    if (!problem.empty()) return problem;
    for (size_t k = 0; k < listed.size(); ++k) {
        p->files[listed[k]].source = packed.files[k].source;
        p->files[listed[k]].size = packed.files[k].size;
    }
    // Set only after packing succeeded: the later choice of resources and stub works from this
    // package, which must now describe its payloads as packed.
    p->compression = "lzma";
    return "";
}

// The packed payload file of entry. Null when the package lists no such entry with bytes.
PackageFile* PackedEntry(Package* p, std::string entry) {
    for (char& c : entry)
        if (c == '/') c = '\\';
    for (PackageFile& f : p->files)
        if (f.entry == entry && !f.source.empty()) return &f;
    return nullptr;
}

// Damage only the decoder can see: a packed payload rewritten before the image writer takes
// its checksum from it, its last byte dropped (cut) or its header's file size changed by
// sizeDelta. Empty on success.
std::string DamageStream(Package* p, const std::string& entry, bool cut, long sizeDelta, const char* option) {
    // Needs PackFiles to have run, so that the source is a packed file in scratch; this function
    // overwrites it in place.
    PackageFile* f = PackedEntry(p, entry);
    if (!f) return std::string(option) + " " + entry + ": no such payload";
    std::string bytes;
    if (!ReadWhole(f->source, &bytes)) return "cannot read " + f->source;
    // Only a payload in the stream has a body the decoder reads.
    if (bytes.size() <= SETUP_PACKED_HEADER_SIZE || uint8_t(bytes[0]) != SETUP_PACKED_LZMA2)
        return std::string(option) + " " + entry + ": its payload is not part of the stream";
    // The check above leaves at least one body byte, so the cut never reaches into the header.
    if (cut) bytes.pop_back();
    if (sizeDelta) {
        // The size is four bytes, low byte first; the uint8_t cast keeps a byte of 0x80 or more
        // from being sign-extended. With a delta of -1, 00 02 00 00 (512) becomes FF 01 00 00
        // (511). The sum is made in 64 bits and wraps to 32, so 0 less 1 gives 0xFFFFFFFF.
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size |= uint32_t(uint8_t(bytes[SETUP_PACKED_SIZE_AT + i])) << (8 * i);
        size = uint32_t(int64_t(size) + sizeDelta);
        for (int i = 0; i < 4; ++i) bytes[SETUP_PACKED_SIZE_AT + i] = char(uint8_t(size >> (8 * i)));
    }
    if (!(std::ofstream(f->source, std::ios::binary | std::ios::trunc) << bytes)) return "cannot write " + f->source;
    // Keeps the recorded size equal to the file, which is one byte shorter after a cut.
    f->size = bytes.size();
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Package p;
    std::string output, source = ".", kitDir, description;
    std::vector<std::string> noPayload, fileArgs;
    std::vector<std::pair<unsigned, unsigned>> drops;
    std::string flipped, flippedName, outside;
    std::string cutStream, lieSize;
    bool noChecksums = false, unicode = false, pack = false;
    // Negative means that no count was given; 0 is a real request for an empty list.
    long checksumCount = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // These three take no value, so they are handled before the code below consumes the next
        // argument.
        if (a == "--no-checksums" || a == "--unicode" || a == "--pack") {
            (a == "--unicode" ? unicode : a == "--pack" ? pack : noChecksums) = true;
            continue;
        }
        if (i + 1 >= argc) return Fail("missing value after " + a);
        const std::string v = argv[++i];
        if (a == "-o") output = v;
        else if (a == "--product") p.productName = v;
        else if (a == "--main") p.mainProgram = v;
        else if (a == "--source") source = v;
        else if (a == "--kit") kitDir = v;
        else if (a == "--description") description = v;
        else if (a == "--folder") p.folders.push_back(v);
        else if (a == "--file") fileArgs.push_back(v);
        else if (a == "--no-payload") noPayload.push_back(v);
        else if (a == "--flip-byte") flipped = v;
        else if (a == "--flip-name") flippedName = v;
        else if (a == "--payload-outside") outside = v;
        else if (a == "--cut-stream") cutStream = v;
        else if (a == "--lie-size") lieSize = v;
        else if (a == "--checksum-count") checksumCount = std::strtol(v.c_str(), nullptr, 10);
        else if (a == "--notice") {
            if (!ReadWhole(v, &p.notice)) return Fail("cannot read " + v);
        } else if (a == "--drop") {
            unsigned type = 0, id = 0;
            // Both numbers must be read: "5:13" gives 2 conversions, "5" only 1.
            if (std::sscanf(v.c_str(), "%u:%u", &type, &id) != 2) return Fail("--drop takes TYPE:ID");
            drops.push_back({type, id});
        } else {
            return Fail("unknown option " + a);
        }
    }
    if (output.empty()) return Fail("no output file (-o)");
    if (!pack && (!cutStream.empty() || !lieSize.empty()))
        return Fail("--cut-stream and --lie-size damage a packed payload: give --pack");
    long sizeDelta = 0;
    // The last "=" divides entry from delta, so an entry may contain one itself: "a=b.bin=-1"
    // means entry "a=b.bin" and delta -1.
    const size_t equalsAt = lieSize.rfind('=');
    if (!lieSize.empty()) {
        char* end = nullptr;
        sizeDelta = equalsAt == std::string::npos ? 0 : std::strtol(lieSize.c_str() + equalsAt + 1, &end, 10);
        // The order of the tests matters: end is still null when there is no "=", and the first
        // test then stops before it is dereferenced. "a.bin=5x" fails on the leftover "x",
        // "a.bin=" on the zero.
        if (equalsAt == std::string::npos || equalsAt == 0 || *end != '\0' || sizeDelta == 0)
            return Fail("--lie-size takes ENTRY=DELTA, DELTA a number other than 0");
    }
    if (!description.empty()) {
        std::vector<Diagnostic> refusals;
        std::vector<Override> overrides;
        if (unicode) overrides.push_back({"package", "unicode", "yes", "--unicode"});
        if (pack) overrides.push_back({"package", "compression", "lzma", "--pack"});
        // The diagnostics are collected but do not stop the run, which is what lets a refused
        // package be built; only one that yields no files ends here.
        ReadPackage(description, "", &p, &refusals, overrides);
        if (p.files.empty()) return Fail(description + " brings no file");
    }
    if (description.empty()) {
        p.intro = "Перед установкой программы " + p.productName + " согласитесь c:";
        p.description = "Установка " + p.productName;
        p.unicode = unicode;
    }
    // Handled after all options are read, so --source applies even when it comes after a --file.
    for (const std::string& item : fileArgs) {
        PackageFile f;
        size_t equals = item.find('=');
        f.entry = item.substr(0, equals);
        // The path is formed before the entry's slashes are turned, so the host still sees "/".
        // The first "=" divides here, which lets PATH contain further ones.
        std::string path = equals == std::string::npos ? source + "/" + f.entry : item.substr(equals + 1);
        for (char& c : f.entry)
            if (c == '/') c = '\\';
        char mapped[SETUP_MESSAGE_CAPACITY];
        // The resource name is derived from the entry, then put in upper case, as Windows expects
        // of named resources. The --payload-outside lookup repeats these steps and must stay in
        // line with them.
        MapResourceName(f.entry.c_str(), mapped, sizeof mapped);
        f.payloadName = UpperCase(mapped);
        bool listedOnly = false;
        for (const std::string& n : noPayload) listedOnly |= n == item;
        // A listed-only file keeps an empty source, and that is the mark by which PackFiles and
        // PackedEntry pass over it.
        if (!listedOnly) {
            struct stat info;
            if (stat(path.c_str(), &info) != 0) return Fail("cannot read " + path);
            f.source = path;
            f.size = uint64_t(info.st_size);
        }
        p.files.push_back(f);
    }

    Kit kit;
    // From here on, failures are stored in problem instead of returning at once, so the scratch
    // folder is removed on every path.
    std::string problem = FindKit(kitDir, &kit);
    std::error_code ignored;
    // The flipped payload's copy and the packed payloads live here while the image is written.
    std::string scratch = (std::filesystem::temp_directory_path(ignored) / "mkbroken.XXXXXX").string();
    // mkdtemp replaces the X's within the string itself, so scratch holds the real name
    // afterwards.
    if (problem.empty() && !mkdtemp(scratch.data())) problem = "cannot make a temporary folder";
    // Packing comes first because the stream damage needs packed files, and both precede
    // CollectResources, which works from the sources and sizes left in p.
    if (problem.empty() && pack) problem = PackFiles(&p, scratch);
    if (problem.empty() && !cutStream.empty()) problem = DamageStream(&p, cutStream, true, 0, "--cut-stream");
    if (problem.empty() && !lieSize.empty())
        problem = DamageStream(&p, lieSize.substr(0, equalsAt), false, sizeDelta, "--lie-size");
    std::vector<ResourceItem> items;
    if (problem.empty()) problem = CollectResources(kit, p, &items);
    if (problem.empty() && !flipped.empty()) problem = FlipPayloadByte(p, flipped, scratch, &items);
    if (problem.empty() && !flippedName.empty()) problem = FlipName(p, flippedName, &items);
    for (ResourceItem& item : items) {
        // Runs after the flips, which need the whole list. With three files a whole list has four
        // entries; a count of 2 keeps slots 0 and 1 and takes the slot from the third file, while
        // a count of 6 appends two zero entries.
        if (item.checksumList && checksumCount >= 0) item.bytes.resize(SETUP_CHECKSUM_SIZE * size_t(checksumCount), 0);
        // A payload whose entry is gone gets none.
        if (noChecksums || (checksumCount >= 0 && item.checksumSlot >= checksumCount)) item.checksumSlot = -1;
    }
    // After an erase the next item moves into position i, so i steps back to visit it. At 0 the
    // unsigned index wraps, and the loop's increment brings it back to 0.
    if (noChecksums)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].checksumList) items.erase(items.begin() + long(i--));
    // Only resources with both a numeric type and a numeric id can match, and every match goes, so
    // the same id in several languages disappears altogether.
    for (const auto& [type, id] : drops)
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].type.isName && items[i].type.number == type && !items[i].name.isName &&
                items[i].name.number == id)
                items.erase(items.begin() + long(i--));
    // A plain "Setup.exe" has an empty parent, so an error here need not matter; a folder that is
    // really missing shows up when the image is written.
    std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ignored);
    if (problem.empty()) problem = WriteSetupImage(KitStub(kit, p), std::move(items), output, nullptr);
    // The entry gets the same slash, mapping and upper-case treatment as when it was added, so
    // that the name matches the one in the resource directory.
    if (problem.empty() && !outside.empty()) {
        std::string mapped = outside;
        for (char& c : mapped)
            if (c == '/') c = '\\';
        char name[SETUP_MESSAGE_CAPACITY];
        MapResourceName(mapped.c_str(), name, sizeof name);
        problem = PayloadOutside(output, UpperCase(name));
    }
    // Must wait until the image is written, because flipped and packed payloads are read from this
    // folder.
    std::filesystem::remove_all(scratch, ignored);
    if (!problem.empty()) {
        std::fprintf(stderr, "mkbroken: %s\n", problem.c_str());
        return 1;
    }
    chmod(output.c_str(), 0755);
    return 0;
}
