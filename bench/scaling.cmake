# The pathological inputs timed at two sizes: `make scaling` runs it.
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
add_executable(pathological_scaling ${CMAKE_CURRENT_LIST_DIR}/pathological_scaling.cpp
               ${PROJECT_SOURCE_DIR}/fuzz/AllocationCounter.cpp)
target_link_libraries(pathological_scaling PRIVATE vellumora_fuzz_targets)
