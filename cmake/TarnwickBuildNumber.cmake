# The build number: the number of commits reachable from HEAD when the tree is
# configured, so every commit builds a higher number than its parent. Outside a
# git checkout (a source archive) it is the fixed fallback below. A new commit
# reconfigures the tree, because the configure step depends on HEAD's log.
set(TARNWICK_FALLBACK_BUILD_NUMBER 1)

find_package(Git QUIET)
set(TARNWICK_BUILD_NUMBER ${TARNWICK_FALLBACK_BUILD_NUMBER})
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE count_result ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE dir_result ERROR_QUIET)
    if(count_result EQUAL 0 AND commit_count MATCHES "^[0-9]+$")
        set(TARNWICK_BUILD_NUMBER ${commit_count})
    endif()
    if(dir_result EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
endif()
message(STATUS "Tarnwick ${PROJECT_VERSION} build ${TARNWICK_BUILD_NUMBER}")

# Where the installed program finds its resources, relative to its own directory.
file(RELATIVE_PATH TARNWICK_INSTALLED_RESOURCES
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tarnwick)
