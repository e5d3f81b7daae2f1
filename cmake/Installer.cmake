# The stub's compiled code and add_installer(), which turns a package into a Setup.exe.

# -fomit-frame-pointer: GCC keeps the frame pointer on this target even at -Os; the stub has
# no unwinding that needs it, and its code has to fit the sectors before the resource section.
set(SETUP_STUB_COMPILE_OPTIONS
    -Os -fomit-frame-pointer -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fno-threadsafe-statics -fno-ident -Wall -Wextra)

# The stub links no start-up or runtime library: the loader enters SetupMain directly.
# 512-byte file alignment keeps the stub small (4 KiB alignment pads every section to a page:
# 35 KiB of overhead for the sample instead of 16). Speed needs only the payload on a page
# boundary, where the loader maps it instead of copying it (measured: a 200 MB resource written
# 2.2x faster); mkinstaller puts the resource section there (tools/pe_resources.cpp).
set(SETUP_STUB_LINK_OPTIONS
    -nostdlib -s
    -Wl,-e,_SetupMain@0
    -Wl,--subsystem,windows:4.0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--no-insert-timestamp
    -Wl,--file-alignment,512)

set(SETUP_STUB_IMPORTS kernel32 user32 advapi32)

add_library(setup_stub OBJECT
    engine/text.cpp
    engine/rules.cpp
    engine/memory.cpp
    engine/setup_state.cpp
    engine/system_dlls.cpp
    engine/manifest.cpp
    engine/install_folder.cpp
    engine/extract.cpp
    engine/setup_main.cpp
    dialogs/welcome.cpp
    dialogs/folder.cpp
    dialogs/progress.cpp)
target_include_directories(setup_stub PRIVATE engine dialogs resources)
target_compile_options(setup_stub PRIVATE ${SETUP_STUB_COMPILE_OPTIONS})
# The compiler must not turn these loops back into calls to memset and memcpy.
set_source_files_properties(engine/memory.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")

add_library(setup_common_res OBJECT resources/setup.rc)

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
    COMMAND ${CMAKE_RC_COMPILER} -c 65001 -I "${CMAKE_CURRENT_SOURCE_DIR}/resources"
        -i "${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.rc" -O res -o "${SETUP_KIT_DIR}/common-resources.res"
    DEPENDS resources/setup.rc resources/setup.ico resources/ids.h
    VERBATIM)
add_custom_target(setup_kit ALL
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/resources/package.rc.in"
        "${CMAKE_CURRENT_SOURCE_DIR}/resources/ids.h" "${SETUP_KIT_DIR}"
    DEPENDS setup_stub_image "${SETUP_KIT_DIR}/common-resources.res"
    VERBATIM)
target_include_directories(setup_common_res PRIVATE resources)
set_property(SOURCE resources/setup.rc APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.ico ${CMAKE_CURRENT_SOURCE_DIR}/resources/ids.h)

# Text as a resource-script string literal.
function(_setup_rc_escape out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# add_installer(<target> OUTPUT_DIR <dir> SOURCE <dir>
#     [PRODUCT <name>] [MAIN_EXE <file>] [NOTICE <text file>] [INTRO <text>]
#     [DESCRIPTION <text>] [COPYRIGHT <text>]
#     [SUBFOLDERS <folder>...] [FILES <entry>|<entry>=<path>...] [NO_PAYLOAD <entry>...]
#     [DEPENDS <target>...] [COMMON_RESOURCES <object library>])
# Entries are written with '/' and stored with '\'. A file's bytes come from SOURCE/<entry>
# or from the path after '='. An entry named in NO_PAYLOAD is listed without its bytes.
function(add_installer target)
    cmake_parse_arguments(PKG ""
        "OUTPUT_DIR;SOURCE;PRODUCT;MAIN_EXE;NOTICE;INTRO;DESCRIPTION;COPYRIGHT;COMMON_RESOURCES"
        "SUBFOLDERS;FILES;NO_PAYLOAD;DEPENDS" ${ARGN})
    if(NOT PKG_COMMON_RESOURCES)
        set(PKG_COMMON_RESOURCES setup_common_res)
    endif()
    if(NOT PKG_INTRO)
        set(PKG_INTRO "Перед установкой программы ${PKG_PRODUCT} согласитесь c:")
    endif()
    if(NOT PKG_DESCRIPTION)
        set(PKG_DESCRIPTION "Установка ${PKG_PRODUCT}")
    endif()

    set(strings "")
    if(DEFINED PKG_PRODUCT)
        _setup_rc_escape(text "${PKG_PRODUCT}")
        string(APPEND strings "    IDS_PRODUCT_NAME \"${text}\"\n")
    endif()
    if(DEFINED PKG_MAIN_EXE)
        _setup_rc_escape(text "${PKG_MAIN_EXE}")
        string(APPEND strings "    IDS_MAIN_EXE \"${text}\"\n")
    endif()
    set(depends "")
    if(PKG_NOTICE)
        file(READ "${PKG_NOTICE}" notice)
        _setup_rc_escape(text "${notice}")
        string(APPEND strings "    IDS_NOTICE \"${text}\"\n")
        list(APPEND depends "${PKG_NOTICE}")
    endif()
    set(id 9000)
    foreach(folder IN LISTS PKG_SUBFOLDERS)
        string(REPLACE "/" "\\" folder "${folder}")
        _setup_rc_escape(text "${folder}")
        string(APPEND strings "    ${id} \"${text}\"\n")
        math(EXPR id "${id} + 1")
    endforeach()

    set(payloads "")
    set(id 10000)
    foreach(item IN LISTS PKG_FILES)
        if(item MATCHES "^([^=]+)=(.+)$")
            set(entry "${CMAKE_MATCH_1}")
            set(path "${CMAKE_MATCH_2}")
        else()
            set(entry "${item}")
            set(path "${PKG_SOURCE}/${item}")
            if(NOT entry IN_LIST PKG_NO_PAYLOAD)
                list(APPEND depends "${path}")
            endif()
        endif()
        string(REPLACE "/" "\\" stored "${entry}")
        _setup_rc_escape(text "${stored}")
        string(APPEND strings "    ${id} \"${text}\"\n")
        math(EXPR id "${id} + 1")
        if(NOT entry IN_LIST PKG_NO_PAYLOAD)
            # The same mapping as the stub's, upper-cased as the resource lookup expects.
            string(REGEX REPLACE "[ '+,.:;\\\\-]" "_" name "${stored}")
            string(TOUPPER "${name}" name)
            # Quoted, so a name may start with a digit; the LANGUAGE line keeps windres from
            # joining this statement's path and the next quoted name into one string.
            string(APPEND payloads "LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\n\"${name}\" RCDATA \"${path}\"\n")
        endif()
    endforeach()

    file(READ "${PROJECT_SOURCE_DIR}/resources/package.rc.in" script)
    _setup_rc_escape(intro "${PKG_INTRO}")
    _setup_rc_escape(description "${PKG_DESCRIPTION}")
    _setup_rc_escape(copyright "${PKG_COPYRIGHT}")
    string(REPLACE "@PACKAGE_STRINGS@" "${strings}" script "${script}")
    string(REPLACE "@PACKAGE_INTRO@" "${intro}" script "${script}")
    string(REPLACE "@PACKAGE_DESCRIPTION@" "${description}" script "${script}")
    string(REPLACE "@PACKAGE_COPYRIGHT@" "${copyright}" script "${script}")
    string(REPLACE "@PACKAGE_PAYLOADS@" "${payloads}" script "${script}")
    string(REPLACE "@PACKAGE_VERSION@" "6, 0, 0, 0" script "${script}")
    string(REPLACE "@PACKAGE_VERSION_STRING@" "6.0" script "${script}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_package.rc")
    file(GENERATE OUTPUT "${rc}" CONTENT "${script}")

    add_executable(${target} "${rc}")
    set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS ${depends}
        "${PROJECT_SOURCE_DIR}/resources/package.rc.in")
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/resources")
    target_link_libraries(${target} PRIVATE setup_stub ${PKG_COMMON_RESOURCES} ${SETUP_STUB_IMPORTS})
    target_link_options(${target} PRIVATE ${SETUP_STUB_LINK_OPTIONS})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME Setup
        RUNTIME_OUTPUT_DIRECTORY "${PKG_OUTPUT_DIR}"
        LINKER_LANGUAGE CXX)
    if(PKG_DEPENDS)
        add_dependencies(${target} ${PKG_DEPENDS})
    endif()
endfunction()
