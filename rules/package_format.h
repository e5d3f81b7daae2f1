/* The package contract: how a package lies in an installer, shared by the stub, the resource scripts and the builder. */
#ifndef SETUP_PACKAGE_FORMAT_H
#define SETUP_PACKAGE_FORMAT_H

/*
 * A package is nothing but resources of the installer's own image, all tagged SETUP_LANGUAGE
 * (a package of several languages has its texts, its dialogs and its checksum list once under
 * each language's id, its lists once language-neutral; the loader picks the user's language):
 *   - the manifest in the string table: IDS_PRODUCT_NAME, IDS_MAIN_EXE, IDS_NOTICE,
 *     IDS_UNATTENDED (present only when the package accepts the unattended switches),
 *     IDS_EXIT_CODES and IDS_LAUNCH (present only when the package names them), the
 *     entries of a package that registers itself (IDS_REGISTER_PRODUCT_CODE to
 *     IDS_REGISTER_USER_FALLBACK, present only when the package says Register = yes, and
 *     IDS_REGISTER_UNINSTALL and IDS_REGISTER_QUIET_ARGUMENTS, only when it names them), the
 *     subfolders from IDS_FIRST_SUBFOLDER on and the files from IDS_FIRST_FILE on; a list ends
 *     at its first absent entry, so the ids of a list run without a gap and the id after its
 *     last entry must stay absent;
 *   - one payload per listed file, of type SETUP_PAYLOAD_TYPE, named by MapResourceName of
 *     the entry, fully upper-cased (the lookup upper-cases every letter of the name it is
 *     given, and reads a name starting with '#' as a number);
 *   - the checksum list of the payloads and the manifest (SETUP_CHECKSUMS_ID below);
 *   - the welcome dialog and the version block of the package, and the resources every
 *     package shares (messages, the other dialogs, the icon);
 *   - the application manifest (XML the builder writes, not the string-table manifest above),
 *     of type SETUP_APP_MANIFEST_TYPE and id SETUP_APP_MANIFEST_ID, where the loader looks for
 *     it when it starts the installer.
 * Capacities count characters of the kit, terminator included: bytes in the package's code
 * page for the ANSI kit, UTF-16 units for the Unicode kit. A text the stub loads holds at most
 * capacity - 1 of them.
 * Plain C preprocessor only: the resource compiler reads this file too.
 */

#define IDS_PRODUCT_NAME 500
#define IDS_MAIN_EXE 501
#define IDS_NOTICE 502
#define IDS_UNATTENDED 503
/* Present only for a package that asks for them: "msi" (the exit codes a deployment tool
   reads, and one run of the product at a time), and "no" or "user" (how the main program is
   started at the end; absent, the installer starts it itself). */
#define IDS_EXIT_CODES 504
#define IDS_LAUNCH 505
/* Register = yes: the Apps & Features entry's key name under ...\CurrentVersion\Uninstall,
   its Publisher (may be empty, then absent), DisplayVersion, EstimatedSize in KiB as decimal
   digits, and "1" when the package may run unelevated (asInvoker, highestAvailable), so that
   an HKEY_LOCAL_MACHINE that denies access sends the entries to HKEY_CURRENT_USER. */
#define IDS_REGISTER_PRODUCT_CODE 506
#define IDS_REGISTER_PUBLISHER 507
#define IDS_REGISTER_VERSION 508
#define IDS_REGISTER_SIZE_KIB 509
#define IDS_REGISTER_USER_FALLBACK 510
/* A registered package that names its uninstall command: the package file the entry's
   UninstallString starts, and what QuietUninstallString adds behind it (absent: no
   QuietUninstallString). Present only when the package names them. */
#define IDS_REGISTER_UNINSTALL 511
#define IDS_REGISTER_QUIET_ARGUMENTS 512
/* Compression = lzma: "lzma", present only in a package whose payloads are packed (below). */
#define IDS_COMPRESSION 513
#define IDS_FIRST_SUBFOLDER 9000
#define IDS_FIRST_FILE 10000
/* The largest total payload a 32-bit image can carry and still be loaded. Measured under
   Wine 8.0: an installer with 1,980 MiB of payload loads, one with 2,000 MiB is refused as no
   valid program. 1,900 MiB leaves room for the stub and for address spaces that DLLs cut up
   more than Wine's does. */
#define SETUP_MAX_PAYLOAD_MIB 1900

/* String ids are 16-bit. */
#define SETUP_LAST_STRING_ID 65535

/* Where the stub loads each text. */
#define SETUP_NAME_CAPACITY 48      /* ProductName, MainExeName */
#define SETUP_ENTRY_CAPACITY 128    /* one subfolder or file entry */
#define SETUP_NOTICE_CAPACITY 3333  /* the notice, and the greeting before it */
#define SETUP_FOLDER_CAPACITY 512   /* InstallDir, and the launch command */
#define SETUP_MESSAGE_CAPACITY 256  /* MessageBuffer, and the extraction's work buffer */
#define SETUP_CAPTION_CAPACITY 128  /* Caption, and the last two messages of a run */
#define SETUP_APP_PATHS_CAPACITY 256
/* The registered entry's texts. A product code is a key name below the Uninstall key, whose
   path then stays within 128 characters; a version is at most 4 numbers of 5 digits; a size
   at most 10 digits (a DWORD). */
#define SETUP_PRODUCT_CODE_CAPACITY 64
#define SETUP_PUBLISHER_CAPACITY SETUP_NAME_CAPACITY
#define SETUP_VERSION_CAPACITY 24
#define SETUP_SIZE_CAPACITY 11
/* The uninstall command is a file entry; its quiet form's arguments are a few switches. */
#define SETUP_QUIET_ARGUMENTS_CAPACITY 64
/* An unattended run's log: /LOG='s file within the ANSI file functions' MAX_PATH, and one
   line, the longest message (a folder-sized text) with its CRLF. */
/* The values of IDS_EXIT_CODES and IDS_LAUNCH, and IDS_REGISTER_USER_FALLBACK's "1": the stub
   reads whether they are there and their first character. */
#define SETUP_OPTION_CAPACITY 4
#define SETUP_FLAG_CAPACITY 2
#define SETUP_LOG_PATH_CAPACITY 260
#define SETUP_LOG_LINE_CAPACITY (SETUP_FOLDER_CAPACITY + 2)

/* The limits that follow: the id after the last subfolder must stay absent, and it must not
   reach the first file; files run up to the last string id, which stays absent. */
#define SETUP_MAX_SUBFOLDERS (IDS_FIRST_FILE - IDS_FIRST_SUBFOLDER - 1)
#define SETUP_MAX_FILES (SETUP_LAST_STRING_ID - IDS_FIRST_FILE)

/* What the welcome dialog shows whole, in dialog units: the greeting with the product name on
   one line, the package's intro line in a centred block. A dialog unit is a quarter of the
   font's average character width and an eighth of its height. */
#define SETUP_GREETING_WIDTH 124
#define SETUP_GREETING_HEIGHT 8
#define SETUP_INTRO_WIDTH 176
#define SETUP_INTRO_HEIGHT 18
#define SETUP_DIALOG_UNITS_PER_CHAR 4
#define SETUP_DIALOG_UNITS_PER_LINE 8

/* The notice list below them, and the part of its width that holds no text: its vertical
   scroll bar, border and text inset, about 21 pixels at 96 dpi, where MS Sans Serif 8 makes a
   dialog unit 1.5 pixels wide. A notice row wider than the rest is wrapped by the builder.
   Tabs move to the list's default tab stops. */
#define SETUP_NOTICE_WIDTH 176
#define SETUP_NOTICE_HEIGHT 75
#define SETUP_NOTICE_MARGIN 14
#define SETUP_NOTICE_TAB_STOP 32

/* Payloads are raw data (RT_RCDATA); every resource is Russian (LANG_RUSSIAN, SUBLANG_DEFAULT). */
#define SETUP_PAYLOAD_TYPE 10
/* The types of the package's other resources: the manifest's string table (RT_STRING), the
   welcome dialog (RT_DIALOG) and the version block (RT_VERSION), which has this id. */
#define SETUP_STRING_TYPE 6
#define SETUP_DIALOG_TYPE 5
#define SETUP_VERSION_TYPE 16
#define SETUP_VERSION_ID 1
#define SETUP_LANGUAGE_PRIMARY 0x19
#define SETUP_LANGUAGE_SUB 0x01
#define SETUP_LANGUAGE ((SETUP_LANGUAGE_SUB << 10) | SETUP_LANGUAGE_PRIMARY)

/* The application manifest is RT_MANIFEST; the loader reads a program's own from id 1
   (CREATEPROCESS_MANIFEST_RESOURCE_ID) and from no other. */
#define SETUP_APP_MANIFEST_TYPE 24
#define SETUP_APP_MANIFEST_ID 1

/* The checksum list: one resource of SETUP_CHECKSUMS_TYPE under the number SETUP_CHECKSUMS_ID
   (payloads are named, so no payload can be it). It holds SETUP_CHECKSUM_SIZE bytes per listed
   file, the CRC-32C of the file's payload, little-endian, in the order of the file list: the
   entry at byte SETUP_CHECKSUM_SIZE * i belongs to IDS_FIRST_FILE + i. One more entry follows
   the last file's: the CRC-32C of the manifest's entries (ManifestChecksum in checksum.h).
   Nothing else: a list of another size, or none, makes the package damaged. */
/* A packed package (IDS_COMPRESSION): every payload starts with a header of
   SETUP_PACKED_HEADER_SIZE bytes: byte 0 its kind, bytes 1 to 3 zero, the 4 bytes from
   SETUP_PACKED_SIZE_AT the file's size, little-endian. A stored payload (SETUP_PACKED_STORED) holds exactly the file's bytes
   after its header. A packed one (SETUP_PACKED_LZMA2) holds whole LZMA2 chunks that decode to
   exactly the file's size and continue the stream of the packed payloads listed before it:
   one stream, and one dictionary of SETUP_PACKED_DICTIONARY_SIZE bytes, across the package's
   files (the first packed payload's first chunk resets the dictionary and sets the literal and
   position bits, which together are at most SETUP_PACKED_MAX_LC_LP). Stored files are not in
   the stream. The checksums cover the payloads as stored, header included. The dictionary is
   static storage of the packing stub: it adds to the image's size in memory (not its file),
   which the 80 MiB between SETUP_MAX_PAYLOAD_MIB and the measured limit leave room for. */
#define SETUP_PACKED_HEADER_SIZE 8
#define SETUP_PACKED_SIZE_AT 4
#define SETUP_PACKED_STORED 0
#define SETUP_PACKED_LZMA2 1
#define SETUP_PACKED_DICTIONARY_SIZE (8 * 1024 * 1024)
#define SETUP_PACKED_MAX_LC_LP 4

#define SETUP_CHECKSUMS_TYPE SETUP_PAYLOAD_TYPE
#define SETUP_CHECKSUMS_ID 1
#define SETUP_CHECKSUM_SIZE 4

#if defined(__cplusplus) && !defined(RC_INVOKED)
static_assert(IDS_NOTICE < IDS_UNATTENDED && IDS_UNATTENDED < IDS_EXIT_CODES && IDS_EXIT_CODES < IDS_LAUNCH &&
                  IDS_LAUNCH < IDS_FIRST_SUBFOLDER &&
                  IDS_FIRST_SUBFOLDER < IDS_FIRST_FILE,
              "the manifest entries do not overlap the lists");
static_assert(IDS_UNATTENDED < IDS_REGISTER_PRODUCT_CODE && IDS_REGISTER_USER_FALLBACK < IDS_REGISTER_UNINSTALL &&
                  IDS_REGISTER_QUIET_ARGUMENTS < IDS_COMPRESSION && IDS_COMPRESSION < IDS_FIRST_SUBFOLDER,
              "the registered entry's texts do not overlap the other entries or the lists");
static_assert(SETUP_PACKED_SIZE_AT + 4 == SETUP_PACKED_HEADER_SIZE, "the file's size ends the packed header");
static_assert(SETUP_ENTRY_CAPACITY <= SETUP_MESSAGE_CAPACITY,
              "an entry's payload name is mapped in the payload lookup's work buffer");
#endif

#endif
