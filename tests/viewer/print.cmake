# Printing through QPrinter's PDF output, read back with poppler-utils (pdfinfo, pdftotext).
vellumora_test(viewer_print_tests ${CMAKE_CURRENT_LIST_DIR}/PrintTest.cpp)
target_link_libraries(viewer_print_tests PRIVATE vellumora_viewer vellumora_document vellumora_topics)
