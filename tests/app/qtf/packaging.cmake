# Installation and packaging, checked on the real tools. Both install everything, so both run
# alone; the package test changes the system (root only, skipped otherwise). A sanitizer build is
# not packaged.
if(NOT VELLUMORA_SANITIZE)
    add_test(NAME install_metadata
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/install-metadata-test.sh ${PROJECT_BINARY_DIR})
    add_test(NAME deb_package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/deb-package-test.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(install_metadata deb_package PROPERTIES
        LABELS slow RESOURCE_LOCK vellumora_install SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
