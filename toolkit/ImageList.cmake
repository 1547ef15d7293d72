# vellumora_image_list(<target> LIST <list name> IMAGES <name> <png file> [<name> <png file>...])
#
# Embeds the PNG files into the program and registers them, in the order given, as the named
# image list at static initialisation (see toolkit/ImageList.h). Relative file names are taken
# from the calling folder. The registration lives in an object library whose objects are linked
# straight into every executable that uses <target>, so a static library cannot drop it.
set(VELLUMORA_EMBED_IMAGES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedImages.cmake CACHE INTERNAL "")

function(vellumora_image_list target)
    cmake_parse_arguments(ARG "" "LIST" "IMAGES" ${ARGN})
    if(NOT ARG_LIST)
        message(FATAL_ERROR "vellumora_image_list: LIST is required")
    endif()
    list(LENGTH ARG_IMAGES count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "vellumora_image_list: IMAGES takes pairs of name and file")
    endif()
    set(names)
    set(files)
    set(index 0)
    foreach(item IN LISTS ARG_IMAGES)
        math(EXPR odd "${index} % 2")
        if(odd)
            get_filename_component(file ${item} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
            list(APPEND files ${file})
        else()
            list(APPEND names ${item})
        endif()
        math(EXPR index "${index} + 1")
    endforeach()

    string(MAKE_C_IDENTIFIER "${target}_${ARG_LIST}" id)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${id}_images.cpp)
    string(REPLACE ";" "|" names_arg "${names}")
    string(REPLACE ";" "|" files_arg "${files}")
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DLIST_NAME=${ARG_LIST} -DID=${id}
                "-DNAMES=${names_arg}" "-DFILES=${files_arg}"
                -P ${VELLUMORA_EMBED_IMAGES_SCRIPT}
        DEPENDS ${files} ${VELLUMORA_EMBED_IMAGES_SCRIPT}
        COMMENT "Embedding image list ${ARG_LIST}"
        VERBATIM)

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${output})
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    else()
        # Only the repository root is needed to compile the list (toolkit/ImageList.h), so the
        # object library does not depend on the target it is linked through.
        add_library(${id}_images OBJECT ${output})
        target_include_directories(${id}_images PRIVATE ${PROJECT_SOURCE_DIR})
        target_sources(${target} INTERFACE $<TARGET_OBJECTS:${id}_images>)
        add_dependencies(${target} ${id}_images)
    endif()
endfunction()
