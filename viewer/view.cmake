# The rich text view and the topic browser.
list(APPEND VIEWER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RichTextView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpWindow.cpp)
# The view and the browser stand on the toolkit and the topic store; the library target is made
# after the parts are read, so the links are added once this folder is done.
cmake_language(DEFER CALL target_link_libraries vellumora_viewer PUBLIC vellumora_toolkit vellumora_topics)
