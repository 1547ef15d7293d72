# Page flow speed: document height from cold and warm caches, one screen painted at the start
# and at the end of a long document.
add_executable(flow_bench ${CMAKE_CURRENT_LIST_DIR}/flow_bench.cpp)
target_link_libraries(flow_bench PRIVATE vellumora_richtext benchmark::benchmark)
