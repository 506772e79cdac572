# The Debian package: `make deb`, or `cpack -G DEB` in a configured build,
# gives vantorel_VERSION_ARCH.deb with the program, its desktop entry and its
# icons under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "Vantorel developers <vantorel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGE_DESCRIPTION "A small borderless window at the bottom-left corner of the screen \
that plays a GIF picture, still or animated, with a button that opens a bar to log off, reboot \
or shut down as the desktop does: its session manager asks every program first, and any may \
cancel.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the linked libraries need comes from dpkg-shlibdeps. Qt loads its X11
# platform plugin only at run time, but on Debian 12 that ships in
# libqt6gui6, which the program links; the fonts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The desktop's own file dialog comes through these Qt platform themes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-xdgdesktopportal-platformtheme")
include(CPack)
