# Packaging: `cpack -G DEB` in a build folder makes a Debian package of everything `cmake
# --install` puts in place (both programs, the desktop entry, icons, AppStream metadata, manual
# pages), installed under /usr. Library dependencies are worked out by dpkg-shlibdeps.
# Packaging and installing take what is built; they do not build everything first (`make install`
# and CI build before they package).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vellumora")
set(CPACK_PACKAGE_VENDOR "The Vellumora developers")
set(CPACK_PACKAGE_CONTACT "The Vellumora developers <developers@vellumora.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Help viewer with its own rich text engine")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumora shows a help document compiled into the program. The package also holds qtf, a
command-line renderer of QTF rich text into plain text, JSON, PNG pictures and PDF pages.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vellumora.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "doc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The document is laid out with the Liberation faces' metrics.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# Text in other scripts and emoji falls back to these when installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")

include(CPack)
