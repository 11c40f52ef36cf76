# tw_add_resources(<target> <directory>)
# The files of <directory> are looked up by name in <build>/bin/Resources, and
# in share/tarnwick once installed: they are copied there before <target> is
# built and installed with it.
function(tw_add_resources target directory)
    file(GLOB files CONFIGURE_DEPENDS ${directory}/*)
    set(destination ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Resources)
    set(copied)
    foreach(resource IN LISTS files)
        get_filename_component(name ${resource} NAME)
        add_custom_command(
            OUTPUT ${destination}/${name}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource} ${destination}/${name}
            DEPENDS ${resource}
            VERBATIM)
        list(APPEND copied ${destination}/${name})
    endforeach()
    add_custom_target(${target}_resources ALL DEPENDS ${copied})
    add_dependencies(${target} ${target}_resources)
    install(DIRECTORY ${directory}/ DESTINATION share/tarnwick)
endfunction()
