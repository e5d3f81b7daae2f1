# The stub's compiled code and the kit mkinstaller builds every Setup.exe from.

# No frame pointer: nothing unwinds the stub's stack, and the code is 128 bytes smaller.
set(SETUP_STUB_COMPILE_OPTIONS
    -Os -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-stack-protector -fno-threadsafe-statics -fno-ident
    -fomit-frame-pointer -flto -Wall -Wextra)

# The stub links no start-up or runtime library: the loader enters SetupMain directly.
# 512-byte file alignment keeps the stub small (4 KiB alignment pads every section to a page:
# 35 KiB of overhead for the sample instead of 16). Speed needs only the payload on a page
# boundary, where the loader maps it instead of copying it (measured: a 200 MB resource written
# 2.2x faster); mkinstaller puts the resource section there (tools/pe_resources.cpp).
# Link-time optimisation, with unused sections dropped, takes 744 bytes off the code (4,592 to
# 3,848): room for the payload check while the stub stays within 8 KiB, so the resource section
# still starts right behind it, on the 4 KiB file offset, without 4 KiB of padding before it.
set(SETUP_STUB_LINK_OPTIONS
    -Os -flto -Wl,--gc-sections -nostdlib -s
    -Wl,-e,_SetupMain@0
    -Wl,--subsystem,windows:4.0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--no-insert-timestamp
    -Wl,--file-alignment,512)

set(SETUP_STUB_IMPORTS kernel32 user32 advapi32)

add_library(setup_stub OBJECT
    rules/text.cpp
    rules/rules.cpp
    rules/checksum.cpp
    engine/memory.cpp
    engine/setup_state.cpp
    engine/system_dlls.cpp
    engine/manifest.cpp
    engine/install_folder.cpp
    engine/payload.cpp
    engine/verify.cpp
    engine/extract.cpp
    engine/setup_main.cpp
    dialogs/welcome.cpp
    dialogs/folder.cpp
    dialogs/progress.cpp)
target_include_directories(setup_stub PRIVATE rules engine dialogs resources)
target_compile_options(setup_stub PRIVATE ${SETUP_STUB_COMPILE_OPTIONS})
# The compiler must not turn these loops back into calls to memset and memcpy, not even at
# link time.
set_source_files_properties(engine/memory.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")

# The kit mkinstaller builds installers from: the stub linked once without resources, the
# shared resources compiled, and the package template. mkinstaller adds the resource section
# itself, so building a package needs no link.
set(SETUP_KIT_DIR "${CMAKE_BINARY_DIR}/kit" CACHE PATH "Where the kit for mkinstaller goes")
add_executable(setup_stub_image $<TARGET_OBJECTS:setup_stub>)
target_link_libraries(setup_stub_image PRIVATE ${SETUP_STUB_IMPORTS})
target_link_options(setup_stub_image PRIVATE ${SETUP_STUB_LINK_OPTIONS})
set_target_properties(setup_stub_image PROPERTIES
    OUTPUT_NAME stub RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)
add_custom_command(OUTPUT "${SETUP_KIT_DIR}/common-resources.res"
    COMMAND ${CMAKE_RC_COMPILER} -c 65001 -I "${CMAKE_CURRENT_SOURCE_DIR}/resources" -I "${CMAKE_CURRENT_SOURCE_DIR}/rules"
        -i "${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.rc" -O res -o "${SETUP_KIT_DIR}/common-resources.res"
    DEPENDS resources/setup.rc resources/setup.ico resources/ids.h rules/package_format.h
    VERBATIM)
add_custom_target(setup_kit ALL
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/resources/package.rc.in"
        "${CMAKE_CURRENT_SOURCE_DIR}/resources/ids.h" "${CMAKE_CURRENT_SOURCE_DIR}/rules/package_format.h"
        "${SETUP_KIT_DIR}"
    DEPENDS setup_stub_image "${SETUP_KIT_DIR}/common-resources.res"
    VERBATIM)
