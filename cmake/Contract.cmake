# The package contract's numbers for CMake: every plain "#define NAME NUMBER" of rules/package_format.h as SETUP_CONTRACT_NAME, read once.
# The man page and the test packages state limits with these, so no limit is written twice.
set(contract_header "${PROJECT_SOURCE_DIR}/rules/package_format.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${contract_header}")
file(STRINGS "${contract_header}" contract_defines REGEX "^#define [A-Z_]+ [0-9]+")
foreach(define IN LISTS contract_defines)
    string(REGEX MATCH "^#define ([A-Z_]+) ([0-9]+)" matched "${define}")
    set(SETUP_CONTRACT_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
# What follows from them, as the stub and the builder compute it.
math(EXPR SETUP_LONGEST_NAME "${SETUP_CONTRACT_SETUP_NAME_CAPACITY} - 1")
math(EXPR SETUP_LONGEST_ENTRY "${SETUP_CONTRACT_SETUP_ENTRY_CAPACITY} - 1")
math(EXPR SETUP_LONGEST_NOTICE "${SETUP_CONTRACT_SETUP_NOTICE_CAPACITY} - 1")
math(EXPR SETUP_NOTICE_ROW_CHARS "(${SETUP_CONTRACT_SETUP_NOTICE_WIDTH} - ${SETUP_CONTRACT_SETUP_NOTICE_MARGIN}) / ${SETUP_CONTRACT_SETUP_DIALOG_UNITS_PER_CHAR}")
