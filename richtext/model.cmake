# The rich text model: formats, paragraphs and their packed form, objects and their types, the
# part list, tables and the document.
list(APPEND RICHTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RichFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichParagraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichObject.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichObjectTypes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichTxt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichText.cpp)
