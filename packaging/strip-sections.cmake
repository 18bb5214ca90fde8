# Run by CPack on the staged files before it packs them: takes out of every
# ELF file the sections dh_strip takes out of a Debian package's (.comment,
# the compilers' and the linker's names, and .note), which CPack's own
# stripping keeps.
if(NOT CPACK_VUDE_OBJCOPY)
    message(FATAL_ERROR "no objcopy to strip the staged files with")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_VUDE_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "objcopy failed on ${file}")
    endif()
endforeach()
