# SPDX-License-Identifier: MIT
# "cpack -G DEB" in the build folder: quelbrix_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME quelbrix)
set(CPACK_PACKAGE_VENDOR "The Quelbrix authors")
set(CPACK_PACKAGE_CONTACT "The Quelbrix authors <quelbrix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Write repetitive source code from CSV records and a template")
set(CPACK_PACKAGE_DESCRIPTION "Quelbrix expands a template with @@FIELD@@ placeholders \
once per CSV record: one SQL INSERT per row, one HTML row per record. The window Quelbrix \
and the command line quelbrix-gen share the same settings.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quelbrix.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The Qt libraries by this system's package names, from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Spreadsheets are unzipped with QuaZip.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libquazip1-qt6-1")
include(CPack)
