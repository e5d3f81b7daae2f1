# find_package(Mkinstaller): the installed mkinstaller (Mkinstaller::mkinstaller) and mkinstaller_add_installer(), which builds a Setup.exe in a consumer's build.
#
#   mkinstaller_add_installer(<target> DESCRIPTION <ini> OUTPUT <exe> [DEPENDS <file or target>...]
#                             [SIGN_PKCS12 <file> SIGN_PASSWORD_ENV <variable>] [ARGS <option>...])
#
# adds <target>, built by default, that makes <exe> from the description <ini> (relative paths:
# the description to the current source folder, the output to the current build folder). It
# reruns when the description, the notice, any payload, the kit or mkinstaller changes:
# mkinstaller names what it read in a dependency file. A payload that this build makes goes in
# DEPENDS too, so it is made before the installer. SIGN_PASSWORD_ENV names the variable that
# holds the PKCS#12 password when the build runs; the password is never on a command line.
# ARGS are further options of mkinstaller's, passed on as given (--set, -Werror,
# --sign-timestamp, the other ways to sign); relative paths in them are the build folder's.

# The package lies in <prefix>/lib/cmake/Mkinstaller; the program in <prefix>/bin.
get_filename_component(_mkinstaller_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Mkinstaller::mkinstaller)
    add_executable(Mkinstaller::mkinstaller IMPORTED)
    set_target_properties(Mkinstaller::mkinstaller PROPERTIES
        IMPORTED_LOCATION "${_mkinstaller_prefix}/bin/mkinstaller")
endif()
set(MKINSTALLER_EXECUTABLE "${_mkinstaller_prefix}/bin/mkinstaller")
unset(_mkinstaller_prefix)

# The function keeps the policies of this file (DEPFILE as CMake 3.20 reads it) whatever the
# consumer's minimum version.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
function(mkinstaller_add_installer target)
    cmake_parse_arguments(PARSE_ARGV 1 MKI "" "DESCRIPTION;OUTPUT;SIGN_PKCS12;SIGN_PASSWORD_ENV" "DEPENDS;ARGS")
    if(MKI_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "mkinstaller_add_installer(${target}): unknown arguments ${MKI_UNPARSED_ARGUMENTS}")
    endif()
    if("${MKI_DESCRIPTION}" STREQUAL "" OR "${MKI_OUTPUT}" STREQUAL "")
        message(FATAL_ERROR "mkinstaller_add_installer(${target}) needs DESCRIPTION and OUTPUT")
    endif()
    # Quoted: cmake_parse_arguments leaves an option not given undefined, and an undefined name
    # would be compared as itself.
    if(("${MKI_SIGN_PKCS12}" STREQUAL "") AND NOT ("${MKI_SIGN_PASSWORD_ENV}" STREQUAL "") OR
       NOT ("${MKI_SIGN_PKCS12}" STREQUAL "") AND ("${MKI_SIGN_PASSWORD_ENV}" STREQUAL ""))
        message(FATAL_ERROR "mkinstaller_add_installer(${target}): SIGN_PKCS12 and SIGN_PASSWORD_ENV go together")
    endif()
    # The function gives these itself; a second -o or --depfile would quietly win over them.
    foreach(arg IN LISTS MKI_ARGS)
        if(arg MATCHES "^(-o|--depfile|--check|--help|-h|--version)$")
            message(FATAL_ERROR "mkinstaller_add_installer(${target}): ARGS must not hold ${arg}: OUTPUT gives -o "
                "and the dependency file, and the target builds")
        endif()
    endforeach()
    get_filename_component(description "${MKI_DESCRIPTION}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(output "${MKI_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${target}.installer.d")
    set(command Mkinstaller::mkinstaller "${description}" -o "${output}" --depfile "${depfile}")
    set(depends "${description}" "$<TARGET_FILE:Mkinstaller::mkinstaller>" ${MKI_DEPENDS})
    if(NOT "${MKI_SIGN_PKCS12}" STREQUAL "")
        get_filename_component(pkcs12 "${MKI_SIGN_PKCS12}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND command --sign-pkcs12 "${pkcs12}" --sign-password-env "${MKI_SIGN_PASSWORD_ENV}")
        list(APPEND depends "${pkcs12}")
    endif()
    if(MKI_ARGS)
        # Quoted: a ";" inside an argument (a pkcs11: URI) stays escaped, so it stays one argument.
        list(APPEND command "${MKI_ARGS}")
    endif()
    get_filename_component(folder "${output}" DIRECTORY)
    # The Makefile generators (CMake 3.25) add what each build's dependency file names to what
    # earlier ones named: a file a pattern no longer matches stays, and once gone it reruns
    # every build. Without their record the next build reads the new dependency file alone.
    set(forget_depends "")
    if(CMAKE_GENERATOR MATCHES "Makefiles")
        set(forget_depends COMMAND "${CMAKE_COMMAND}" -E rm -f
            "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/compiler_depend.internal")
    endif()
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
        COMMAND ${command}
        ${forget_depends}
        DEPENDS ${depends}
        DEPFILE "${depfile}"
        COMMENT "Building the installer ${MKI_OUTPUT}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
cmake_policy(POP)
