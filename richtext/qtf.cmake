# The QTF reader and the document dump.
list(APPEND RICHTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtfParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtfTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtfObjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtfCharsets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichDump.cpp)
