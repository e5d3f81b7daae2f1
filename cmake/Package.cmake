# What an installation of mkinstaller holds besides the program and its kit (the manual page, the documents, the CMake package), and the .deb made of it with CPack.
set(MKINSTALLER_VERSION 1.0)

# The manual page states the package's limits as the package contract has them (Contract.cmake).
set(MAN_NAME_CHARS ${SETUP_LONGEST_NAME})
set(MAN_ENTRY_CHARS ${SETUP_LONGEST_ENTRY})
set(MAN_NOTICE_CHARS ${SETUP_LONGEST_NOTICE})
math(EXPR MAN_PRODUCT_CODE_CHARS "${SETUP_CONTRACT_SETUP_PRODUCT_CODE_CAPACITY} - 1")
math(EXPR MAN_QUIET_ARGUMENTS_CHARS "${SETUP_CONTRACT_SETUP_QUIET_ARGUMENTS_CAPACITY} - 1")
math(EXPR MAN_MAX_FOLDERS "${SETUP_CONTRACT_IDS_FIRST_FILE} - ${SETUP_CONTRACT_IDS_FIRST_SUBFOLDER} - 1")
math(EXPR MAN_MAX_FILES "${SETUP_CONTRACT_SETUP_LAST_STRING_ID} - ${SETUP_CONTRACT_IDS_FIRST_FILE}")
math(EXPR MAN_GREETING_CHARS "${SETUP_CONTRACT_SETUP_GREETING_WIDTH} / ${SETUP_CONTRACT_SETUP_DIALOG_UNITS_PER_CHAR}")
math(EXPR MAN_INTRO_CHARS "${SETUP_CONTRACT_SETUP_INTRO_WIDTH} / ${SETUP_CONTRACT_SETUP_DIALOG_UNITS_PER_CHAR}")
math(EXPR MAN_INTRO_LINES "${SETUP_CONTRACT_SETUP_INTRO_HEIGHT} / ${SETUP_CONTRACT_SETUP_DIALOG_UNITS_PER_LINE}")
set(MAN_PAGE "${CMAKE_BINARY_DIR}/man/mkinstaller.1")
configure_file(builder/mkinstaller.1.in "${MAN_PAGE}" @ONLY)
# Compressed as Debian installs manual pages; -n leaves out the name and time, so the same
# page gives the same bytes.
find_program(SETUP_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${MAN_PAGE}.gz"
    COMMAND "${SETUP_GZIP}" -9 -n -k -f "${MAN_PAGE}"
    DEPENDS "${MAN_PAGE}"
    VERBATIM)
add_custom_target(man_page ALL DEPENDS "${MAN_PAGE}.gz")

install(FILES "${MAN_PAGE}.gz" DESTINATION share/man/man1)

# The .deb's Maintainer: git's user of this checkout, else the last commit's author, else
# this user at this host (as Debian's dch guesses one); -DMKINSTALLER_MAINTAINER sets another.
find_package(Git QUIET)
function(mkinstaller_git out)
    set(${out} "" PARENT_SCOPE)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" ${ARGN}
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
        if(NOT failed)
            set(${out} "${value}" PARENT_SCOPE)
        endif()
    endif()
endfunction()
mkinstaller_git(git_name config user.name)
mkinstaller_git(git_mail config user.email)
mkinstaller_git(git_author log -1 "--format=%an <%ae>")
if(NOT git_name STREQUAL "" AND NOT git_mail STREQUAL "")
    set(maintainer "${git_name} <${git_mail}>")
elseif(git_author MATCHES "^[^<]+ <[^>]+@[^>]+>$")
    set(maintainer "${git_author}")
else()
    cmake_host_system_information(RESULT host QUERY FQDN)
    set(maintainer "$ENV{USER} <$ENV{USER}@${host}>")
endif()
# An address in .invalid reaches nobody (RFC 2606): such a cached value is derived again.
if(MKINSTALLER_MAINTAINER MATCHES "\\.invalid>$")
    unset(MKINSTALLER_MAINTAINER CACHE)
endif()
set(MKINSTALLER_MAINTAINER "${maintainer}" CACHE STRING "The Maintainer field of the .deb: Name <address>")
if(NOT MKINSTALLER_MAINTAINER MATCHES "^[^<]*[^< ] <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "MKINSTALLER_MAINTAINER \"${MKINSTALLER_MAINTAINER}\" is not of the form Name <address>; "
        "configure with -DMKINSTALLER_MAINTAINER=\"Name <address>\"")
endif()

# Debian's files of a package: the licence in its machine-readable form (LICENSE is the text)
# and the changelog, compressed as Debian installs it (-n: the same bytes every time).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "^Copyright \\(c\\) ([^\n]+)\n\n" licence_head "${licence}")
if(licence_head STREQUAL "")
    message(FATAL_ERROR "LICENSE does not open with its Copyright (c) line")
endif()
set(licence_holder "${CMAKE_MATCH_1}")
string(LENGTH "${licence_head}" head_length)
string(SUBSTRING "${licence}" ${head_length} -1 licence_body)
string(REGEX REPLACE "\n+$" "" licence_body "${licence_body}")
# A field's continuation lines start with a blank; an empty one is " .".
string(REGEX REPLACE "\n\n" "\n.\n" licence_body "${licence_body}")
string(REGEX REPLACE "\n" "\n " licence_body "${licence_body}")
file(WRITE "${CMAKE_BINARY_DIR}/deb/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mkinstaller
Upstream-Contact: ${MKINSTALLER_MAINTAINER}
Comment: The installers mkinstaller makes carry its stub; the zlib licence puts no condition on them.

Files: *
Copyright: ${licence_holder}
License: Zlib

License: Zlib
 ${licence_body}
")
configure_file(cmake/deb/changelog.in "${CMAKE_BINARY_DIR}/deb/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/deb/changelog.gz"
    COMMAND "${SETUP_GZIP}" -9 -n -k -f "${CMAKE_BINARY_DIR}/deb/changelog"
    DEPENDS "${CMAKE_BINARY_DIR}/deb/changelog"
    VERBATIM)
add_custom_target(deb_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/deb/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/deb/copyright" "${CMAKE_BINARY_DIR}/deb/changelog.gz" DESTINATION share/doc/mkinstaller)
# The README and docs/*.md in the folders they have in the tree, so the links between them
# hold; the benchmark's figures (bench/README.md) are the project's, not a user's.
install(FILES README.md DESTINATION share/doc/mkinstaller)
file(GLOB MKINSTALLER_DOCS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
install(FILES ${MKINSTALLER_DOCS} DESTINATION share/doc/mkinstaller/docs)

# find_package(Mkinstaller): the program and mkinstaller_add_installer(). The program is a
# tool the consumer runs, not links, so any architecture of consumer may use it.
include(CMakePackageConfigHelpers)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/cmake/MkinstallerConfigVersion.cmake"
    VERSION ${MKINSTALLER_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES cmake/MkinstallerConfig.cmake "${CMAKE_BINARY_DIR}/cmake/MkinstallerConfigVersion.cmake"
    DESTINATION lib/cmake/Mkinstaller)

# The .deb: cmake --build build --target package. Depends come from dpkg-shlibdeps, which
# names the packages of the libraries mkinstaller links; osslsigncode is only needed to sign.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mkinstaller)
set(CPACK_PACKAGE_VERSION ${MKINSTALLER_VERSION})
set(CPACK_PACKAGE_CONTACT "${MKINSTALLER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds self-extracting installers for 32-bit Windows")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "mkinstaller turns a package description (an INI file naming the product, its
main program, a notice, folders and files) into one Setup.exe that installs the
package and starts its main program. It checks that the installer would install
the package exactly as described, writes every resource itself and needs no
Windows toolchain. It can sign the installer with osslsigncode. A CMake package
(find_package(Mkinstaller)) adds installers to a build.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS osslsigncode)
# Only the PKCS#11 route of signing loads OpenSSL's pkcs11 engine.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libengine-pkcs11-openssl)
configure_file(cmake/deb/CPackOptions.cmake.in "${CMAKE_BINARY_DIR}/deb/CPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/deb/CPackOptions.cmake")
include(CPack)
