# Host side: the unit tests, the cross build of everything Windows, and the Wine test runs.
include(ExternalProject)
option(SETUP_BUILD_TESTS "Build the tests" ON)

ExternalProject_Add(win32
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/win32"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw32.cmake"
        "-DCMAKE_BUILD_TYPE=Release"
        "-DSETUP_KIT_DIR=${CMAKE_BINARY_DIR}/share/mkinstaller"
        "-DSETUP_BUILD_TESTS=${SETUP_BUILD_TESTS}"
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    USES_TERMINAL_BUILD TRUE)

# The builder, and the sample's Setup.exe made with it from the sample's description. The
# sample's own Orvanta.exe comes from the cross build, so the description is staged with it.
# The image writer is the one producer of Setup.exe: mkinstaller and the tests' mkbroken link it.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
add_library(image_writer STATIC
    tools/image_writer.cpp tools/package.cpp tools/codepage.cpp tools/sha256.cpp tools/pe_resources.cpp
    rules/rules.cpp rules/text.cpp rules/checksum.cpp)
target_include_directories(image_writer PUBLIC rules tools)
target_link_libraries(image_writer PUBLIC OpenSSL::Crypto Threads::Threads)
target_compile_options(image_writer PRIVATE -Wall -Wextra)
add_executable(mkinstaller tools/mkinstaller.cpp)
# ids.h: the greeting's id, whose text the builder checks against the welcome dialog.
target_include_directories(mkinstaller PRIVATE resources)
target_link_libraries(mkinstaller PRIVATE image_writer)
target_compile_options(mkinstaller PRIVATE -Wall -Wextra)
set_target_properties(mkinstaller PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
install(TARGETS mkinstaller DESTINATION bin)
install(DIRECTORY "${CMAKE_BINARY_DIR}/share/mkinstaller" DESTINATION share)

set(SAMPLE_STAGE "${CMAKE_BINARY_DIR}/sample")
add_custom_target(sample_setup ALL
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${SAMPLE_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/samples/orvanta" "${SAMPLE_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_BINARY_DIR}/win32/samples/orvanta/Orvanta.exe"
        "${SAMPLE_STAGE}/files/Orvanta.exe"
    COMMAND mkinstaller "${SAMPLE_STAGE}/package.ini" -o "${CMAKE_BINARY_DIR}/Setup.exe"
    VERBATIM)
add_dependencies(sample_setup mkinstaller win32)

if(SETUP_BUILD_TESTS)
    add_executable(mkbroken tests/packages/mkbroken.cpp)
    target_link_libraries(mkbroken PRIVATE image_writer)
    target_compile_options(mkbroken PRIVATE -Wall -Wextra)
    add_custom_target(test_packages ALL
        COMMAND "${PROJECT_SOURCE_DIR}/tests/packages/make_test_packages.sh"
            $<TARGET_FILE:mkinstaller> $<TARGET_FILE:mkbroken> "${CMAKE_BINARY_DIR}/share/mkinstaller"
            "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/win32/tests/packages/Probe.exe"
            "${CMAKE_BINARY_DIR}/test-packages"
        VERBATIM)
    add_dependencies(test_packages mkinstaller mkbroken win32)
    add_custom_target(built_packages ALL
        COMMAND "${PROJECT_SOURCE_DIR}/tests/packages/make_built_packages.sh"
            $<TARGET_FILE:mkinstaller> "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
        VERBATIM)
    add_dependencies(built_packages mkinstaller win32)
    enable_testing()
    add_subdirectory(tests/unit)
    add_subdirectory(tests/e2e)
    add_subdirectory(tests/fuzz)
    # The benchmark's own checks (every installer wrote the right bytes) at a tiny size, after
    # the end-to-end groups: it runs a Wine session of its own beside theirs.
    add_test(NAME bench.smoke COMMAND "${PROJECT_SOURCE_DIR}/bench/run.sh" --small)
    set_tests_properties(bench.smoke PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
        DEPENDS "e2e.WelcomeDialog;e2e.InstallFolder;e2e.Extraction;e2e.Sequence;e2e.Builder;e2e.Hardening;e2e.BadInput")
endif()
