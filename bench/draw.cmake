# Drawing surface layer: metrics lookups, measuring text, painting text into an image.
add_executable(draw_bench ${CMAKE_CURRENT_LIST_DIR}/draw_bench.cpp)
target_include_directories(draw_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(draw_bench PRIVATE vellumora_draw benchmark::benchmark)
