# The comparison harness behind `make bench` (scripts/bench): the corpus generator, the figure
# reporter and the comparison programs. Parts of the engine still under way are detected by
# their build lists; until one lands, its figures print as not measured.
add_library(vellumora_bench_corpus STATIC ${CMAKE_CURRENT_LIST_DIR}/corpus/Corpus.cpp)
target_include_directories(vellumora_bench_corpus PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(bench_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/corpus_main.cpp)
target_link_libraries(bench_corpus PRIVATE vellumora_bench_corpus)

add_library(vellumora_bench_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness/Figures.cpp)
target_link_libraries(vellumora_bench_harness PUBLIC vellumora_bench_corpus benchmark::benchmark)

set(BENCH_ENGINE_PARTS)
if(EXISTS ${PROJECT_SOURCE_DIR}/richtext/qtf.cmake)
    list(APPEND BENCH_ENGINE_PARTS VELLUMORA_BENCH_HAVE_QTF)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/richtext/flow.cmake)
    list(APPEND BENCH_ENGINE_PARTS VELLUMORA_BENCH_HAVE_FLOW)
endif()

foreach(program compare_parse compare_layout compare_flow)
    add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
    target_compile_definitions(${program} PRIVATE ${BENCH_ENGINE_PARTS})
    target_link_libraries(${program} PRIVATE vellumora_bench_harness vellumora_richtext)
endforeach()
# The help topic comes from the compiled-in document.
target_link_libraries(compare_parse PRIVATE vellumora_document vellumora_topics)
target_link_libraries(compare_flow PRIVATE vellumora_document vellumora_topics)
target_link_libraries(compare_layout PRIVATE Qt6::Gui)

# The generator's own test (deterministic output, sizes, QTF that reads back as the plain
# text); an ordinary test, not a benchmark.
vellumora_test(bench_corpus_test ${CMAKE_CURRENT_LIST_DIR}/corpus/CorpusTest.cpp)
target_compile_definitions(bench_corpus_test PRIVATE ${BENCH_ENGINE_PARTS})
target_link_libraries(bench_corpus_test PRIVATE vellumora_bench_corpus vellumora_richtext)
