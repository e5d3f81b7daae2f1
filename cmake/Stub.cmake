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
# Every time the stub grows past a 4 KiB file offset, the resource section moves to the next
# one: each package pays the padding up to it (the bench prints where the bytes go).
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
# Two kits from the same sources, chosen at compile time the way the platform's headers choose
# between their A and W names: the ANSI stub (stub.exe) and the Unicode stub (stub-unicode.exe,
# -DUNICODE: UTF-16 texts and the W functions throughout).
function(add_stub_kit kit output)
    cmake_parse_arguments(KIT "" "" "DEFINITIONS" ${ARGN})
    add_library(setup_options${kit} INTERFACE)
    target_compile_options(setup_options${kit} INTERFACE ${SETUP_STUB_COMPILE_OPTIONS})
    target_compile_definitions(setup_options${kit} INTERFACE ${KIT_DEFINITIONS})
    target_include_directories(setup_options${kit} INTERFACE resources)
    function(add_floor name)
        cmake_parse_arguments(FLOOR "" "" "SOURCES;BELOW" ${ARGN})
        add_library(setup${kit}_${name} OBJECT ${FLOOR_SOURCES})
        target_include_directories(setup${kit}_${name} PUBLIC ${name})
        target_link_libraries(setup${kit}_${name} PUBLIC setup_options${kit} ${FLOOR_BELOW})
    endfunction()
    add_floor(rules SOURCES rules/text.cpp rules/rules.cpp rules/checksum.cpp rules/unattended.cpp)
    add_floor(state SOURCES state/setup_state.cpp state/memory.cpp BELOW setup${kit}_rules)
    add_floor(engine SOURCES engine/system_dlls.cpp engine/manifest.cpp engine/install_folder.cpp engine/payload.cpp
        engine/verify.cpp engine/extract.cpp engine/shell_launch.cpp engine/register.cpp
        BELOW setup${kit}_state)
    target_sources(setup${kit}_engine PRIVATE engine/install_files.cpp engine/command_line.cpp)
    add_floor(dialogs SOURCES dialogs/welcome.cpp dialogs/replace.cpp dialogs/folder.cpp dialogs/browser.cpp
        dialogs/progress.cpp BELOW setup${kit}_engine)
    add_floor(setup SOURCES setup/setup_main.cpp BELOW setup${kit}_dialogs)
    add_executable(setup${kit}_stub_image $<TARGET_OBJECTS:setup${kit}_rules> $<TARGET_OBJECTS:setup${kit}_state>
        $<TARGET_OBJECTS:setup${kit}_engine> $<TARGET_OBJECTS:setup${kit}_dialogs> $<TARGET_OBJECTS:setup${kit}_setup>)
    target_link_libraries(setup${kit}_stub_image PRIVATE ${SETUP_STUB_IMPORTS})
    target_link_options(setup${kit}_stub_image PRIVATE ${SETUP_STUB_LINK_OPTIONS})
    set_target_properties(setup${kit}_stub_image PROPERTIES
        OUTPUT_NAME ${output} RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)
endfunction()

# The compiler must not turn these loops back into calls to memset and memcpy, not even at
# link time.
set_source_files_properties(state/memory.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")

# The kit mkinstaller builds installers from: each stub linked once without resources and the
# shared resources compiled, one file a language. mkinstaller writes the package's own
# resources and the resource section itself, so building a package needs neither a resource
# compiler nor a link.
set(SETUP_KIT_DIR "${CMAKE_BINARY_DIR}/kit" CACHE PATH "Where the kit for mkinstaller goes")
add_stub_kit("" stub)
add_stub_kit(_unicode stub-unicode DEFINITIONS UNICODE _UNICODE SETUP_UNICODE)

# common-resources.res holds the Russian texts, common-resources-LL.res those of language LL.
set(SETUP_KIT_RESOURCES)
foreach(language IN ITEMS ru en)
    set(script "${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.rc")
    set(res "${SETUP_KIT_DIR}/common-resources.res")
    if(NOT language STREQUAL "ru")
        set(script "${CMAKE_CURRENT_SOURCE_DIR}/resources/setup-${language}.rc")
        set(res "${SETUP_KIT_DIR}/common-resources-${language}.res")
    endif()
    add_custom_command(OUTPUT "${res}"
        COMMAND ${CMAKE_RC_COMPILER} -c 65001 -I "${CMAKE_CURRENT_SOURCE_DIR}/resources" -I "${CMAKE_CURRENT_SOURCE_DIR}/rules"
            -i "${script}" -O res -o "${res}"
        DEPENDS "${script}" resources/setup.ico resources/ids.h rules/package_format.h
        VERBATIM)
    list(APPEND SETUP_KIT_RESOURCES "${res}")
endforeach()
add_custom_target(setup_kit ALL DEPENDS setup_stub_image setup_unicode_stub_image ${SETUP_KIT_RESOURCES})
