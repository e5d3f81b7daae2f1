# Host side: the unit tests, the cross build of everything Windows, and the Wine test runs.
include(ExternalProject)
option(SETUP_BUILD_TESTS "Build the tests" ON)

ExternalProject_Add(win32
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/win32"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw32.cmake"
        "-DCMAKE_BUILD_TYPE=Release"
        "-DSETUP_SAMPLE_OUTPUT_DIR=${CMAKE_BINARY_DIR}"
        "-DSETUP_BUILD_TESTS=${SETUP_BUILD_TESTS}"
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    USES_TERMINAL_BUILD TRUE)

if(SETUP_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/unit)
    add_subdirectory(tests/e2e)
endif()
