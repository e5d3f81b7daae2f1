# The stub's compiled code and the kit mkinstaller builds every Setup.exe from.

# -fomit-frame-pointer: GCC keeps the frame pointer on this target even at -Os; nothing unwinds
# the stub's stack, and its code has to fit the sectors before the resource section.
set(SETUP_STUB_COMPILE_OPTIONS
    -Os -fomit-frame-pointer -flto -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fno-threadsafe-statics -fno-ident)

# The stub links no start-up or runtime library: the loader enters SetupMain directly.
# 512-byte file alignment keeps the stub small (4 KiB alignment would pad every section to a
# page). Speed needs only the payload on a page boundary, where the loader maps it instead of
# copying it (measured: a 200 MB resource written 2.2x faster); mkinstaller puts the resource
# section there (builder/pe_resources.cpp).
# Link-time optimisation, with unused sections dropped, takes about 750 bytes off the code.
# Every 4 KiB the stub grows past a 4 KiB file offset costs the next offset for the resource
# section: at 10,240 bytes it starts at 12 KiB, behind 2 KiB of padding.
set(SETUP_STUB_LINK_OPTIONS
    -Os -flto -Wl,--gc-sections -nostdlib -s
    -Wl,-e,_SetupMain@0
    -Wl,--subsystem,windows:4.0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--no-insert-timestamp
    -Wl,--file-alignment,512)

set(SETUP_STUB_IMPORTS kernel32 user32 advapi32)

# The stub in floors, each an object library whose include directories reach only the floors
# below it, so an include of a higher floor does not compile:
#   1 rules    pure rules and the package contract, shared with the builder
#   2 state    the setup record and the ways the process ends
#   3 engine   manifest, install folder, extraction, system DLLs
#   4 dialogs  one file per dialog
#   5 setup    SetupMain alone, imported by nothing
# resources/ids.h, the stub's resource ids, is data every floor may read.
add_library(setup_options INTERFACE)
target_compile_options(setup_options INTERFACE ${SETUP_STUB_COMPILE_OPTIONS})
target_include_directories(setup_options INTERFACE resources)

function(add_floor name)
    cmake_parse_arguments(FLOOR "" "" "SOURCES;BELOW" ${ARGN})
    add_library(setup_${name} OBJECT ${FLOOR_SOURCES})
    target_include_directories(setup_${name} PUBLIC ${name})
    target_link_libraries(setup_${name} PUBLIC setup_options ${FLOOR_BELOW})
endfunction()

add_floor(rules SOURCES rules/text.cpp rules/rules.cpp rules/checksum.cpp rules/unattended.cpp)
add_floor(state SOURCES state/setup_state.cpp state/memory.cpp BELOW setup_rules)
add_floor(engine SOURCES engine/system_dlls.cpp engine/manifest.cpp engine/install_folder.cpp engine/payload.cpp
    engine/verify.cpp engine/extract.cpp
    BELOW setup_state)
target_sources(setup_engine PRIVATE engine/install_files.cpp engine/command_line.cpp)
add_floor(dialogs SOURCES dialogs/welcome.cpp dialogs/replace.cpp dialogs/folder.cpp dialogs/browser.cpp
    dialogs/progress.cpp BELOW setup_engine)
add_floor(setup SOURCES setup/setup_main.cpp BELOW setup_dialogs)
# The compiler must not turn these loops back into calls to memset and memcpy, not even at
# link time.
set_source_files_properties(state/memory.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
set(SETUP_STUB_OBJECTS $<TARGET_OBJECTS:setup_rules> $<TARGET_OBJECTS:setup_state> $<TARGET_OBJECTS:setup_engine>
    $<TARGET_OBJECTS:setup_dialogs> $<TARGET_OBJECTS:setup_setup>)

# The kit mkinstaller builds installers from: the stub linked once without resources and the
# shared resources compiled. mkinstaller writes the package's own resources and the resource
# section itself, so building a package needs neither a resource compiler nor a link.
set(SETUP_KIT_DIR "${CMAKE_BINARY_DIR}/kit" CACHE PATH "Where the kit for mkinstaller goes")
add_executable(setup_stub_image ${SETUP_STUB_OBJECTS})
target_link_libraries(setup_stub_image PRIVATE ${SETUP_STUB_IMPORTS})
target_link_options(setup_stub_image PRIVATE ${SETUP_STUB_LINK_OPTIONS})
set_target_properties(setup_stub_image PROPERTIES
    OUTPUT_NAME stub RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)
add_custom_command(OUTPUT "${SETUP_KIT_DIR}/common-resources.res"
    COMMAND ${CMAKE_RC_COMPILER} -c 65001 -I "${CMAKE_CURRENT_SOURCE_DIR}/resources" -I "${CMAKE_CURRENT_SOURCE_DIR}/rules"
        -i "${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.rc" -O res -o "${SETUP_KIT_DIR}/common-resources.res"
    DEPENDS resources/setup.rc resources/setup.ico resources/ids.h rules/package_format.h
    VERBATIM)
add_custom_target(setup_kit ALL DEPENDS setup_stub_image "${SETUP_KIT_DIR}/common-resources.res")
