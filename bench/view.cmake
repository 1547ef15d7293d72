# The rich text view: one screen painted at the top and the end of a 100 KB and a 10 MB document.
add_executable(view_bench ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(view_bench PRIVATE vellumora_viewer benchmark::benchmark)
