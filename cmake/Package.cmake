# What an installation of mkinstaller holds besides the program and its kit (the manual page, the documents, the CMake package), and the .deb made of it with CPack.
set(MKINSTALLER_VERSION 1.0)

# The manual page states the package's limits as the package contract has them (Contract.cmake).
set(MAN_NAME_CHARS ${SETUP_LONGEST_NAME})
set(MAN_ENTRY_CHARS ${SETUP_LONGEST_ENTRY})
set(MAN_NOTICE_CHARS ${SETUP_LONGEST_NOTICE})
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
set(MKINSTALLER_MAINTAINER "Orvanta Setup maintainers <setup@orvanta.invalid>" CACHE STRING
    "The Maintainer field of the .deb")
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
include(CPack)
