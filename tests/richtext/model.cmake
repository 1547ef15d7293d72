# The rich text model: formats, packed paragraphs, documents, tables, objects and their types.
file(GLOB MODEL_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Model*Test.cpp)
vellumora_test(richtext_model_tests ${MODEL_TEST_SOURCES})
target_link_libraries(richtext_model_tests PRIVATE vellumora_richtext ZLIB::ZLIB)
