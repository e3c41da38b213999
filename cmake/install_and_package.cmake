# What `cmake --install` puts in place, under the GNU directory names, and the Debian package that
# `make deb` builds from the same tree with CPack.
include(GNUInstallDirs)
# Installing and packing take what was built and build nothing: the package test packs the tree
# while other tests run its binaries.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The directories made for the modules are the installer's alone, whatever its umask: the
# program refuses modules from a directory that group or others can write.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page carries the project's version; it is installed gzipped, without a time stamp,
# so that the same sources always give the same file.
configure_file(${PROJECT_SOURCE_DIR}/docs/morvane.1.in ${PROJECT_BINARY_DIR}/morvane.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
foreach(page IN ITEMS morvane.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.gz
                     COMMAND gzip -9nc ${page} > ${page}.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${page}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
endforeach()
add_custom_target(manual ALL DEPENDS ${PROJECT_BINARY_DIR}/morvane.1.gz
                                     ${PROJECT_BINARY_DIR}/changelog.gz)

install(TARGETS morvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the program finds its PDF module: bin/../lib/morvane/modules (a directory of its own, so
# that the package does not run ldconfig for it as for a shared library).
install(TARGETS morvane_pdf morvane_cups LIBRARY DESTINATION lib/morvane/modules)
install(FILES ${PROJECT_BINARY_DIR}/morvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures of the screens, where the installed README's links find them.
file(GLOB screen_pictures ${PROJECT_SOURCE_DIR}/docs/screen-*.png)
install(FILES ${screen_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "MORVANE maintainers <maintainers@users.noreply.c-seed-127c55c8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a printed document into odd and even pages for duplex")
# The synopsis above, then these paragraphs (CPack indents them as the control file wants).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "MORVANE takes a printer-ready document, a file whose pages each end with a
form feed, and writes its odd pages to one file and its even pages to
another, byte for byte. Printing the odd file, turning the stack over and
printing the even file puts the document on both sides of the paper with a
one-sided printer.

Without arguments it is an interactive full-screen terminal program with
colour screens and short tunes; with three file names it splits at once as
a command of the shell, and there it also splits PDF documents by their
page tree and PostScript documents by their page comments, each output a
valid document of its own.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the shared libraries the binary links (libasound2, libc, libstdc++).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# The manual page's lint, the install tree under a DESTDIR and the package, on the plain build
# (a sanitized binary is nothing to install).
if(BUILD_TESTING AND NOT MORVANE_SANITIZE)
  set(checks ${PROJECT_SOURCE_DIR}/tests/package)
  add_test(NAME manual_lint COMMAND ${checks}/check_manual.sh ${PROJECT_BINARY_DIR}/morvane.1)
  add_test(NAME install_tree
           COMMAND ${checks}/check_install.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  add_test(NAME debian_package
           COMMAND ${checks}/check_package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  # A hung install or cpack fails in minutes rather than at ctest's default of 25.
  set_tests_properties(manual_lint install_tree debian_package PROPERTIES LABELS package)
  set_tests_properties(manual_lint install_tree PROPERTIES TIMEOUT 120)
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
