# Cross toolchain for the 32-bit Windows side: Debian's mingw-w64 (posix threads, for GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SETUP_TRIPLE i686-w64-mingw32)

# Found on PATH, so a toolchain elsewhere works too; a missing one stops the configure at once.
foreach(tool IN ITEMS C:gcc-posix CXX:g++-posix RC:windres)
    string(REPLACE ":" ";" parts "${tool}")
    list(GET parts 0 language)
    list(GET parts 1 program)
    find_program(SETUP_${language}_COMPILER ${SETUP_TRIPLE}-${program})
    if(NOT SETUP_${language}_COMPILER)
        message(FATAL_ERROR "${SETUP_TRIPLE}-${program} not found: install Debian's mingw-w64 "
            "(apt-get install mingw-w64) or put the cross tools on PATH")
    endif()
    set(CMAKE_${language}_COMPILER "${SETUP_${language}_COMPILER}")
endforeach()

get_filename_component(_setup_bin "${SETUP_C_COMPILER}" DIRECTORY)
get_filename_component(_setup_prefix "${_setup_bin}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH "${_setup_prefix}/${SETUP_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
