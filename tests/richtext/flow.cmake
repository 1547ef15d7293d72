# Page flow and table layout.
vellumora_test(richtext_flow_tests
    ${CMAKE_CURRENT_LIST_DIR}/FlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowPaginationTest.cpp)
target_link_libraries(richtext_flow_tests PRIVATE vellumora_richtext Threads::Threads)
