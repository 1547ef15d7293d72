# Line formatting and paragraph painting speed.
add_executable(layout_bench ${CMAKE_CURRENT_LIST_DIR}/layout_bench.cpp)
target_link_libraries(layout_bench PRIVATE vellumora_richtext benchmark::benchmark)
