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
# The floors of a stub and the stub linked from them, the floors' libraries named with variant;
# the engine's files ENGINE.
function(add_stub_floors variant output)
    cmake_parse_arguments(VARIANT "" "" "DEFINITIONS;ENGINE" ${ARGN})
    add_library(setup_options${variant} INTERFACE)
    target_compile_options(setup_options${variant} INTERFACE ${SETUP_STUB_COMPILE_OPTIONS})
    target_compile_definitions(setup_options${variant} INTERFACE ${VARIANT_DEFINITIONS})
    target_include_directories(setup_options${variant} INTERFACE resources)
    function(add_floor name)
        cmake_parse_arguments(FLOOR "" "" "SOURCES;BELOW" ${ARGN})
        add_library(setup${variant}_${name} OBJECT ${FLOOR_SOURCES})
        target_include_directories(setup${variant}_${name} PUBLIC ${name})
        target_link_libraries(setup${variant}_${name} PUBLIC setup_options${variant} ${FLOOR_BELOW})
    endfunction()
    add_floor(rules SOURCES rules/text.cpp rules/rules.cpp rules/checksum.cpp rules/unattended.cpp)
    add_floor(state SOURCES state/setup_state.cpp state/memory.cpp BELOW setup${variant}_rules)
    add_floor(engine SOURCES ${VARIANT_ENGINE} BELOW setup${variant}_state)
    add_floor(dialogs SOURCES dialogs/welcome.cpp dialogs/replace.cpp dialogs/folder.cpp dialogs/browser.cpp
        dialogs/progress.cpp BELOW setup${variant}_engine)
    add_floor(setup SOURCES setup/setup_main.cpp BELOW setup${variant}_dialogs)
    add_executable(setup${variant}_stub_image $<TARGET_OBJECTS:setup${variant}_rules> $<TARGET_OBJECTS:setup${variant}_state>
        $<TARGET_OBJECTS:setup${variant}_engine> $<TARGET_OBJECTS:setup${variant}_dialogs> $<TARGET_OBJECTS:setup${variant}_setup>)
    target_link_libraries(setup${variant}_stub_image PRIVATE ${SETUP_STUB_IMPORTS})
    target_link_options(setup${variant}_stub_image PRIVATE ${SETUP_STUB_LINK_OPTIONS} -Wl,-e,_SetupMain@0)
    set_target_properties(setup${variant}_stub_image PROPERTIES
        OUTPUT_NAME ${output} RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)
endfunction()

# The engine's files the basic stub calls; the others are the option steps'.
set(SETUP_BASIC_ENGINE_SOURCES engine/system_dlls.cpp engine/manifest.cpp engine/install_folder.cpp
    engine/payload.cpp engine/verify.cpp engine/extract.cpp engine/register_scope.cpp engine/install_files.cpp)

function(add_stub_kit kit output uninstaller)
    cmake_parse_arguments(KIT "" "" "DEFINITIONS" ${ARGN})
    set(engine_sources ${SETUP_BASIC_ENGINE_SOURCES} engine/shell_launch.cpp engine/register.cpp engine/command_line.cpp)
    add_stub_floors("${kit}" ${output} DEFINITIONS ${KIT_DEFINITIONS} ENGINE ${engine_sources})

    # The packing stub (OUTPUT-lzma.exe), for packages with Compression: the same floors with
    # the decoder among the rules and the engine built to write packed payloads (SETUP_PACKED),
    # so a package without it carries none of that code.
    add_library(setup${kit}_rules_lzma OBJECT rules/unpack.cpp)
    target_link_libraries(setup${kit}_rules_lzma PUBLIC setup${kit}_rules)
    add_library(setup${kit}_engine_lzma OBJECT ${engine_sources} engine/packed.cpp)
    target_include_directories(setup${kit}_engine_lzma PUBLIC engine)
    target_compile_definitions(setup${kit}_engine_lzma PRIVATE SETUP_PACKED)
    target_link_libraries(setup${kit}_engine_lzma PUBLIC setup${kit}_state setup${kit}_rules_lzma)
    add_executable(setup${kit}_lzma_stub_image $<TARGET_OBJECTS:setup${kit}_rules> $<TARGET_OBJECTS:setup${kit}_rules_lzma>
        $<TARGET_OBJECTS:setup${kit}_state> $<TARGET_OBJECTS:setup${kit}_engine_lzma> $<TARGET_OBJECTS:setup${kit}_dialogs>
        $<TARGET_OBJECTS:setup${kit}_setup>)
    target_link_libraries(setup${kit}_lzma_stub_image PRIVATE ${SETUP_STUB_IMPORTS})
    target_link_options(setup${kit}_lzma_stub_image PRIVATE ${SETUP_STUB_LINK_OPTIONS} -Wl,-e,_SetupMain@0)
    set_target_properties(setup${kit}_lzma_stub_image PROPERTIES
        OUTPUT_NAME ${output}-lzma RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)

    # The uninstaller on the same floors: the stub's rules and state, and of its engine only
    # the files the uninstaller calls (the linker keeps the whole of every object it is given),
    # with its own rules, engine, dialog and main.
    add_library(uninstall${kit}_rules OBJECT rules/removal.cpp)
    target_link_libraries(uninstall${kit}_rules PUBLIC setup${kit}_rules)
    add_library(uninstall${kit}_engine OBJECT engine/uninstall.cpp engine/system_dlls.cpp engine/manifest.cpp
        engine/payload.cpp engine/command_line.cpp engine/register_scope.cpp)
    target_include_directories(uninstall${kit}_engine PUBLIC engine)
    target_link_libraries(uninstall${kit}_engine PUBLIC setup${kit}_state uninstall${kit}_rules)
    add_library(uninstall${kit}_dialogs OBJECT dialogs/uninstall.cpp)
    target_include_directories(uninstall${kit}_dialogs PUBLIC dialogs)
    target_link_libraries(uninstall${kit}_dialogs PUBLIC uninstall${kit}_engine)
    add_library(uninstall${kit}_main OBJECT uninstall/uninstall_main.cpp)
    target_include_directories(uninstall${kit}_main PUBLIC uninstall)
    target_link_libraries(uninstall${kit}_main PUBLIC uninstall${kit}_dialogs)
    add_executable(uninstall${kit}_image $<TARGET_OBJECTS:setup${kit}_rules> $<TARGET_OBJECTS:setup${kit}_state>
        $<TARGET_OBJECTS:uninstall${kit}_rules>
        $<TARGET_OBJECTS:uninstall${kit}_engine> $<TARGET_OBJECTS:uninstall${kit}_dialogs>
        $<TARGET_OBJECTS:uninstall${kit}_main>)
    target_link_libraries(uninstall${kit}_image PRIVATE ${SETUP_STUB_IMPORTS})
    target_link_options(uninstall${kit}_image PRIVATE ${SETUP_STUB_LINK_OPTIONS} -Wl,-e,_UninstallMain@0)
    set_target_properties(uninstall${kit}_image PROPERTIES
        OUTPUT_NAME ${uninstaller} RUNTIME_OUTPUT_DIRECTORY "${SETUP_KIT_DIR}" LINKER_LANGUAGE CXX)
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
add_stub_kit("" stub uninstall)
# The basic stub (stub-basic.exe): the ANSI stub without the steps only an opted-in package
# takes, for a package that opts into nothing (the sample among them).
# Their calls in SetupMain are dropped by the compiler (the steps' guard is a constant false),
# so the option steps' files are not linked and their imports are not in the stub either.
add_stub_floors(_basic stub-basic DEFINITIONS SETUP_BASIC ENGINE ${SETUP_BASIC_ENGINE_SOURCES})
add_stub_kit(_unicode stub-unicode uninstall-unicode DEFINITIONS UNICODE _UNICODE SETUP_UNICODE)

# common-resources.res holds the Russian texts, common-resources-LL.res those of language LL;
# uninstall-resources(-LL).res the uninstaller's.
set(SETUP_KIT_RESOURCES)
foreach(program IN ITEMS setup uninstall)
foreach(language IN ITEMS ru en)
    set(prefix common)
    if(program STREQUAL "uninstall")
        set(prefix uninstall)
    endif()
    set(script "${CMAKE_CURRENT_SOURCE_DIR}/resources/${program}.rc")
    set(res "${SETUP_KIT_DIR}/${prefix}-resources.res")
    if(NOT language STREQUAL "ru")
        set(script "${CMAKE_CURRENT_SOURCE_DIR}/resources/${program}-${language}.rc")
        set(res "${SETUP_KIT_DIR}/${prefix}-resources-${language}.res")
    endif()
    add_custom_command(OUTPUT "${res}"
        COMMAND ${CMAKE_RC_COMPILER} -c 65001 -I "${CMAKE_CURRENT_SOURCE_DIR}/resources" -I "${CMAKE_CURRENT_SOURCE_DIR}/rules"
            -i "${script}" -O res -o "${res}"
        DEPENDS "${script}" resources/setup.ico resources/ids.h rules/package_format.h
        VERBATIM)
    list(APPEND SETUP_KIT_RESOURCES "${res}")
endforeach()
endforeach()
add_custom_target(setup_kit ALL DEPENDS setup_stub_image setup_basic_stub_image setup_unicode_stub_image setup_lzma_stub_image
    setup_unicode_lzma_stub_image uninstall_image uninstall_unicode_image
    ${SETUP_KIT_RESOURCES})
