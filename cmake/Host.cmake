# Host side: the builder, the cross build of everything Windows, the test packages and the tests.
include(ExternalProject)
include(cmake/Contract.cmake)
option(SETUP_BUILD_TESTS "Build the tests" ON)

# Where everything lands, said once: the scripts read build/paths.sh.
set(SETUP_WIN32_DIR "${CMAKE_BINARY_DIR}/win32")
set(SETUP_KIT "${CMAKE_BINARY_DIR}/share/mkinstaller")
set(SETUP_PROBE_EXE "${SETUP_WIN32_DIR}/tests/packages/Probe.exe")
set(SETUP_ORVANTA_EXE "${SETUP_WIN32_DIR}/samples/orvanta/Orvanta.exe")
set(SETUP_KIT_FILES "${SETUP_KIT}/stub.exe" "${SETUP_KIT}/stub-basic.exe" "${SETUP_KIT}/stub-unicode.exe" "${SETUP_KIT}/stub-lzma.exe"
    "${SETUP_KIT}/stub-unicode-lzma.exe" "${SETUP_KIT}/common-resources.res"
    "${SETUP_KIT}/common-resources-en.res" "${SETUP_KIT}/uninstall.exe" "${SETUP_KIT}/uninstall-unicode.exe"
    "${SETUP_KIT}/uninstall-resources.res" "${SETUP_KIT}/uninstall-resources-en.res")

ExternalProject_Add(win32
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${SETUP_WIN32_DIR}"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake"
        "-DCMAKE_BUILD_TYPE=Release"
        "-DSETUP_KIT_DIR=${SETUP_KIT}"
        "-DSETUP_BUILD_TESTS=${SETUP_BUILD_TESTS}"
    INSTALL_COMMAND ""
    # The cross build decides itself what is out of date; what it makes only changes when
    # it was rebuilt, so the host steps below rerun only then.
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${SETUP_KIT_FILES} "${SETUP_PROBE_EXE}" "${SETUP_ORVANTA_EXE}"
    USES_TERMINAL_BUILD TRUE)

# The builder's rooms but main, listed once: the library mkinstaller and the tests' mkbroken
# link (its image writer is the one producer of Setup.exe), which the sanitized unit tests and
# the package fuzzer compile again.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
find_package(LibLZMA REQUIRED)
set(builder_dir "${PROJECT_SOURCE_DIR}/builder")
set(BUILDER_SOURCES
    ${builder_dir}/description.cpp ${builder_dir}/windows_names.cpp ${builder_dir}/dialog_fit.cpp
    ${builder_dir}/file_list.cpp ${builder_dir}/read_package.cpp ${builder_dir}/kit.cpp
    ${builder_dir}/process.cpp ${builder_dir}/application_manifest.cpp ${builder_dir}/image_writer.cpp
    ${builder_dir}/options.cpp ${builder_dir}/report.cpp ${builder_dir}/output_files.cpp
    ${builder_dir}/codepage.cpp ${builder_dir}/text_files.cpp ${builder_dir}/file_patterns.cpp
    ${builder_dir}/depfile.cpp ${builder_dir}/signing.cpp ${builder_dir}/command_words.cpp ${builder_dir}/interrupt.cpp
    ${builder_dir}/sha256.cpp ${builder_dir}/pe_resources.cpp ${builder_dir}/package_resources.cpp
    ${builder_dir}/program_image.cpp ${builder_dir}/languages.cpp ${builder_dir}/winget.cpp ${builder_dir}/pack.cpp
    "${PROJECT_SOURCE_DIR}/rules/rules.cpp" "${PROJECT_SOURCE_DIR}/rules/text.cpp"
    "${PROJECT_SOURCE_DIR}/rules/checksum.cpp")
# A function of the builder's that is neither static nor declared in a header is one nothing
# else can call.
set(BUILDER_WARNINGS -Wmissing-declarations)
add_library(builder STATIC ${BUILDER_SOURCES})
# ids.h: the welcome dialog's ids and styles, which the builder writes.
target_include_directories(builder PUBLIC rules builder resources)
target_compile_options(builder PRIVATE ${BUILDER_WARNINGS})
# dlopen: a PKCS#11 module is loaded once to see that it is one.
target_link_libraries(builder PUBLIC OpenSSL::Crypto LibLZMA::LibLZMA Threads::Threads ${CMAKE_DL_LIBS})
add_executable(mkinstaller builder/mkinstaller.cpp)
target_compile_options(mkinstaller PRIVATE ${BUILDER_WARNINGS})
target_link_libraries(mkinstaller PRIVATE builder)
set_target_properties(mkinstaller PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
install(TARGETS mkinstaller DESTINATION bin)
# The kit by name: a build folder may still hold files an older kit had.
install(FILES ${SETUP_KIT_FILES} DESTINATION share/mkinstaller)
include(cmake/Package.cmake)

# The sample's Setup.exe, made with mkinstaller from the sample's description. The sample's
# own Orvanta.exe comes from the cross build, so the description is staged with it.
set(SAMPLE_STAGE "${CMAKE_BINARY_DIR}/sample")
file(GLOB_RECURSE sample_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/samples/orvanta/package.ini"
    "${PROJECT_SOURCE_DIR}/samples/orvanta/notice.txt" "${PROJECT_SOURCE_DIR}/samples/orvanta/files/*")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/Setup.exe"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${SAMPLE_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/samples/orvanta" "${SAMPLE_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${SETUP_ORVANTA_EXE}" "${SAMPLE_STAGE}/files/Orvanta.exe"
    COMMAND mkinstaller "${SAMPLE_STAGE}/package.ini" -o "${CMAKE_BINARY_DIR}/Setup.exe"
    DEPENDS mkinstaller ${SETUP_KIT_FILES} "${SETUP_ORVANTA_EXE}" ${sample_sources}
    VERBATIM)
add_custom_target(sample_setup ALL DEPENDS "${CMAKE_BINARY_DIR}/Setup.exe")
add_dependencies(sample_setup win32)

file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/paths.sh" CONTENT "# Where the build put things; sourced by the scripts.
SETUP_BUILD='${CMAKE_BINARY_DIR}'
SETUP_WIN32='${SETUP_WIN32_DIR}'
SETUP_KIT='${SETUP_KIT}'
SETUP_MKINSTALLER='$<TARGET_FILE:mkinstaller>'
SETUP_SAMPLE_SETUP='${CMAKE_BINARY_DIR}/Setup.exe'
SETUP_SAMPLE_STAGE='${SAMPLE_STAGE}'
SETUP_ORVANTA_EXE='${SETUP_ORVANTA_EXE}'
SETUP_PROBE_EXE='${SETUP_PROBE_EXE}'
SETUP_PLANTED_DLL='${SETUP_WIN32_DIR}/tests/packages/planted.dll'
SETUP_TEXT_RECORDER_DLL='${SETUP_WIN32_DIR}/tests/driver/text_recorder.dll'
SETUP_E2E_EXE='${SETUP_WIN32_DIR}/tests/e2e/e2e_tests.exe'
SETUP_SCREENSHOTS_EXE='${SETUP_WIN32_DIR}/tools/screenshots.exe'
SETUP_BENCH_PROGRAMS='${SETUP_WIN32_DIR}/bench/programs'
SETUP_IMAGE_BYTES='${CMAKE_BINARY_DIR}/image_bytes'
SETUP_TEST_PACKAGES='${CMAKE_BINARY_DIR}/test-packages'
SETUP_BUILT_PACKAGES='${CMAKE_BINARY_DIR}/built-packages'
SETUP_TEST_PACKAGES_UNICODE='${CMAKE_BINARY_DIR}/test-packages-unicode'
SETUP_BUILT_PACKAGES_UNICODE='${CMAKE_BINARY_DIR}/built-packages-unicode'
SETUP_TEST_PACKAGES_LZMA='${CMAKE_BINARY_DIR}/test-packages-lzma'
SETUP_BUILT_PACKAGES_LZMA='${CMAKE_BINARY_DIR}/built-packages-lzma'
SETUP_TEST_PACKAGES_UNICODE_LZMA='${CMAKE_BINARY_DIR}/test-packages-unicode-lzma'
SETUP_BUILT_PACKAGES_UNICODE_LZMA='${CMAKE_BINARY_DIR}/built-packages-unicode-lzma'
")

if(SETUP_BUILD_TESTS)
    # The bench's account of where an installer's bytes go.
    add_executable(image_bytes bench/image_bytes.cpp rules/unpack.cpp)
    target_link_libraries(image_bytes PRIVATE test_support)
    set_target_properties(image_bytes PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    add_executable(mkbroken tests/packages/mkbroken.cpp)
    # test_support: the written image read back, to damage a resource's place.
    target_link_libraries(mkbroken PRIVATE builder test_support)
    file(GLOB_RECURSE package_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/packages/*.ini"
        "${PROJECT_SOURCE_DIR}/tests/packages/files/*" "${PROJECT_SOURCE_DIR}/tests/packages/notices/*"
        "${PROJECT_SOURCE_DIR}/tests/packages/cyrillic/*")
    # The test packages of each kit from the same descriptions: the ANSI kit's in test-packages
    # and built-packages, the Unicode kit's in test-packages-unicode and built-packages-unicode,
    # and the same packed for the packing stubs in test-packages-lzma, built-packages-lzma,
    # test-packages-unicode-lzma and built-packages-unicode-lzma.
    foreach(form IN ITEMS ansi unicode ansi-lzma unicode-lzma)
        string(REGEX REPLACE "^ansi-?" "" suffix "${form}")
        if(suffix)
            set(suffix "-${suffix}")
        endif()
        set(test_packages "${CMAKE_BINARY_DIR}/test-packages${suffix}")
        set(built_packages "${CMAKE_BINARY_DIR}/built-packages${suffix}")
        add_custom_command(OUTPUT "${test_packages}/stamp"
            COMMAND "${PROJECT_SOURCE_DIR}/tests/packages/make_test_packages.sh"
                $<TARGET_FILE:mkinstaller> $<TARGET_FILE:mkbroken> "${SETUP_KIT}"
                "${PROJECT_SOURCE_DIR}" "${SETUP_PROBE_EXE}" "${test_packages}"
                ${SETUP_LONGEST_NAME} ${SETUP_LONGEST_NOTICE} ${SETUP_NOTICE_ROW_CHARS} ${form}
            COMMAND "${CMAKE_COMMAND}" -E touch "${test_packages}/stamp"
            DEPENDS mkinstaller mkbroken ${SETUP_KIT_FILES} "${SETUP_PROBE_EXE}" ${package_sources}
                "${PROJECT_SOURCE_DIR}/tests/packages/make_test_packages.sh"
            VERBATIM)
        add_custom_target(test_packages_${form} ALL DEPENDS "${test_packages}/stamp")
        add_dependencies(test_packages_${form} win32)
        # The signed package's throwaway key is made once and kept while nothing it signs changes.
        # Every kit's sample but the ANSI one is made from the sample's staged description.
        add_custom_command(OUTPUT "${built_packages}/stamp"
            COMMAND "${PROJECT_SOURCE_DIR}/tests/packages/make_built_packages.sh"
                $<TARGET_FILE:mkinstaller> "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "${built_packages}" ${form}
            COMMAND "${CMAKE_COMMAND}" -E touch "${built_packages}/stamp"
            DEPENDS mkinstaller ${SETUP_KIT_FILES} "${SETUP_PROBE_EXE}" ${package_sources}
                "${CMAKE_BINARY_DIR}/Setup.exe" "${PROJECT_SOURCE_DIR}/tests/packages/make_built_packages.sh"
            VERBATIM)
        add_custom_target(built_packages_${form} ALL DEPENDS "${built_packages}/stamp")
        add_dependencies(built_packages_${form} win32 sample_setup)
    endforeach()
    enable_testing()
    include(cmake/WineTests.cmake)
    add_subdirectory(tests/unit)
    add_subdirectory(tests/install)
    add_subdirectory(tests/e2e)
    add_subdirectory(tests/fuzz)
    # What the suite does where 32-bit code does not run, and where Wine cannot start.
    add_test(NAME suite.machine COMMAND "${PROJECT_SOURCE_DIR}/tests/suite_test.sh" "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
    set_tests_properties(suite.machine PROPERTIES TIMEOUT 120)
    # The benchmark's own checks (every installer wrote the right bytes) at a tiny size, in a
    # Wine session of its own; skipped where this machine runs no 32-bit code.
    add_test(NAME bench.smoke COMMAND "${PROJECT_SOURCE_DIR}/bench/run.sh" --small)
    set_tests_properties(bench.smoke PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE ${SETUP_SKIP_STATUS})
endif()
