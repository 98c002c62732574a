# Unity builds: a library's sources compiled in batches, one translation unit
# a batch, so the headers and the templates they share are parsed and
# instantiated once a batch instead of once a file. CI builds the core four
# times (the test build, ThreadSanitizer, fuzzing, Windows); this takes the
# larger part of each off.
#
# TAVRIN_UNITY=OFF compiles every file alone. The ThreadSanitizer build does,
# so a file that leaves out an include it needs (and leans on a neighbour in
# its batch for it) still fails to compile somewhere.
option(TAVRIN_UNITY "Compile the libraries' sources in unity batches" ON)

# tavrin_unity(target [STANDALONE file...]): one unit for each folder of
# `target`'s sources, so a unit holds one family's or one layer's files (they
# share their names through their headers; two families may well give a
# file-local helper the same name). The files after STANDALONE are compiled
# alone (they define file-local helpers under the names of a neighbour in
# their folder, or include system headers that cannot share a unit).
function(tavrin_unity target)
    if(NOT TAVRIN_UNITY)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "STANDALONE")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(src ${sources})
        get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
        get_filename_component(dir ${path} DIRECTORY)
        file(RELATIVE_PATH group ${CMAKE_SOURCE_DIR} ${dir})
        string(MAKE_C_IDENTIFIER "${group}" group)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP "${group}")
    endforeach()
    if(arg_STANDALONE)
        set_source_files_properties(${arg_STANDALONE} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()
