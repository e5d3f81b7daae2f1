# CTest entries that start Windows programs under Wine: each runs in a Wine session that CTest starts and stops as a fixture, and is skipped where this machine runs no 32-bit code.
# Groups of one session run one after another (they share its prefix, registry and drives);
# the sessions run side by side. Each session lives in build/wine/NAME.
set(SETUP_WINE_SESSIONS_DIR "${CMAKE_BINARY_DIR}/wine")
# The status a test of the suite ends with when it did not run for a reason of the machine.
set(SETUP_SKIP_STATUS 77)

# The locales a session may run under: those .ci/packages.sh generates.
file(STRINGS "${PROJECT_SOURCE_DIR}/.ci/locales" SETUP_WINE_LOCALES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/.ci/locales")

# setup_wine_session(NAME LOCALE): the fixtures of session NAME, wine.NAME.start and
# wine.NAME.stop, defined once; every program in it runs under the Unix locale LOCALE. A
# wineserver keeps the locale it started with, so a session has one, and another locale is
# another session.
function(setup_wine_session name locale)
    get_property(known GLOBAL PROPERTY SETUP_WINE_LOCALE_${name})
    if(known)
        if(NOT known STREQUAL locale)
            message(FATAL_ERROR "the Wine session ${name} runs under ${known}; ${locale} needs a session of its own")
        endif()
        return()
    endif()
    if(NOT locale IN_LIST SETUP_WINE_LOCALES)
        message(FATAL_ERROR "the Wine session ${name} asks for the locale ${locale}, which .ci/locales does not "
            "list, so .ci/packages.sh would not generate it")
    endif()
    set_property(GLOBAL PROPERTY SETUP_WINE_LOCALE_${name} "${locale}")
    set(script "${PROJECT_SOURCE_DIR}/tests/wine/session.sh")
    add_test(NAME wine.${name}.start COMMAND "${script}" start "${SETUP_WINE_SESSIONS_DIR}" ${name} ${locale})
    add_test(NAME wine.${name}.stop COMMAND "${script}" stop "${SETUP_WINE_SESSIONS_DIR}" ${name})
    set_tests_properties(wine.${name}.start PROPERTIES FIXTURES_SETUP wine.${name} TIMEOUT 400
        RESOURCE_LOCK wine.${name} SKIP_RETURN_CODE ${SETUP_SKIP_STATUS})
    set_tests_properties(wine.${name}.stop PROPERTIES FIXTURES_CLEANUP wine.${name} TIMEOUT 60
        RESOURCE_LOCK wine.${name} SKIP_RETURN_CODE ${SETUP_SKIP_STATUS})
endfunction()

# add_wine_test(TEST SESSION COMMAND...): TEST runs COMMAND inside session SESSION, which
# setup_wine_session defined. FIXTURES names further fixtures it needs; the caller sets its
# other properties.
function(add_wine_test test session)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND;FIXTURES")
    get_property(known GLOBAL PROPERTY SETUP_WINE_LOCALE_${session})
    if(NOT known)
        message(FATAL_ERROR "${test}: no Wine session ${session}; setup_wine_session(${session} LOCALE) first")
    endif()
    add_test(NAME ${test}
        COMMAND "${PROJECT_SOURCE_DIR}/tests/wine/run.sh" "${SETUP_WINE_SESSIONS_DIR}" ${session} ${arg_COMMAND})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "wine.${session};${arg_FIXTURES}"
        RESOURCE_LOCK wine.${session} SKIP_RETURN_CODE ${SETUP_SKIP_STATUS})
endfunction()
