# The rich text view and the topic browser as real widgets on Qt's offscreen platform.
vellumora_test(viewer_view_tests ${CMAKE_CURRENT_LIST_DIR}/ViewTest.cpp)
target_link_libraries(viewer_view_tests PRIVATE vellumora_viewer vellumora_document Qt6::Test)
# Screenshots for a person to look at go to the build folder.
target_compile_definitions(viewer_view_tests PRIVATE VIEW_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/HelpWindowTest.cpp)
    vellumora_test(viewer_help_tests ${CMAKE_CURRENT_LIST_DIR}/HelpWindowTest.cpp)
    target_link_libraries(viewer_help_tests PRIVATE vellumora_viewer vellumora_document Qt6::Test)
endif()
