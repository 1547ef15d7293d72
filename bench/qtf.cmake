# The QTF reader: MB/s of QTF read for generated styled text and for the help topic.
if(EXISTS ${PROJECT_SOURCE_DIR}/richtext/qtf.cmake)
    add_executable(qtf_bench ${CMAKE_CURRENT_LIST_DIR}/qtf_bench.cpp)
    target_link_libraries(qtf_bench PRIVATE vellumora_richtext vellumora_bench_corpus
                          vellumora_document vellumora_topics benchmark::benchmark)
    target_sources(qtf_bench PRIVATE ${BENCH_TABLE_ZOOM_SHIM})
endif()
