# The bodies of the fuzz targets, shared by the libFuzzer programs (fuzz/CMakeLists.txt) and the
# corpus replay test (tests/fuzz). Defines vellumora_fuzz_targets, a library of the bodies, and
# FUZZ_TARGET_NAMES / FUZZ_TARGET_FUNCTIONS, two parallel lists of the targets.
# An object library: every program that links it gets all of it.
if(NOT TARGET vellumora_fuzz_targets)
    set(FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
    # Pathological.cpp: the pathological inputs, run through the whole reader and view pipeline.
    add_library(vellumora_fuzz_targets OBJECT
        ${FUZZ_DIR}/FuzzTargets.cpp
        ${FUZZ_DIR}/FuzzReaders.cpp
        ${FUZZ_DIR}/FuzzQtf.cpp
        ${FUZZ_DIR}/FuzzPrint.cpp
        ${FUZZ_DIR}/FuzzSearch.cpp
        ${FUZZ_DIR}/Pathological.cpp)
    set(FUZZ_TARGET_NAMES qtf_layout qtf_paint qtf_print qtf_text unpack topic_inflate
        image_payload png bmp drawing search)
    set(FUZZ_TARGET_FUNCTIONS FuzzQtfLayout FuzzQtfPaint FuzzQtfPrint FuzzQtfText FuzzUnpack
        FuzzTopicInflate FuzzImagePayload FuzzPng FuzzBmp FuzzDrawing FuzzSearch)
    target_include_directories(vellumora_fuzz_targets PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(vellumora_fuzz_targets PUBLIC vellumora_richtext vellumora_topics ZLIB::ZLIB)
endif()

# The generator of the seeds (run by hand when the formats change; its output is committed).
if(TARGET vellumora_document AND NOT TARGET fuzz_make_seeds)
    add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/fuzz/MakeSeeds.cpp)
    target_link_libraries(fuzz_make_seeds PRIVATE vellumora_fuzz_targets vellumora_document
                          ZLIB::ZLIB)
endif()
