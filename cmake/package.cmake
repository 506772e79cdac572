# The Debian package: `make deb`, or `cpack -G DEB` in a configured build,
# gives vantorel_VERSION_ARCH.deb with the program, its manual page, its
# desktop entry, its icons and the package's own documents under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "Vantorel developers <vantorel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GIF picture gadget with log-off, reboot and shut-down buttons")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# One line of the control file a line here: none may pass 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A small borderless window at the bottom-left corner of the screen that"
       "plays a GIF picture, still or animated, with a button that opens a bar"
       "to log off, reboot or shut down as the desktop does: its session manager"
       "asks every program first, and any may cancel."
       "Its menu opens GIF files and starts and stops the animation; both windows"
       "stay off the taskbar and can be dragged anywhere.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the linked libraries need comes from dpkg-shlibdeps. Qt loads its X11
# platform plugin only at run time, but on Debian 12 that ships in
# libqt6gui6, which the program links; the fonts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The desktop's own file dialog comes through these Qt platform themes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-xdgdesktopportal-platformtheme")

# The licence in Debian's machine-readable form and the changelog, whose
# first entry must be this version (a native package's changelog is the
# package's own).
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vantorel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${PROJECT_VERSION}: "
                      "${changelog_top}")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake)
set(package_docs ${PROJECT_BINARY_DIR}/package-docs)
gzip_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${package_docs}/changelog.gz)
add_custom_target(vantorel_changelog ALL DEPENDS ${package_docs}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${package_docs}/changelog.gz
        DESTINATION share/doc/vantorel)
include(CPack)
