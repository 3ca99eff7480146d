# The Debian package: `cpack` in a configured build dir (scripts/package.sh does it all).
# Installed under /usr, with dependencies found by dpkg-shlibdeps, and with the two files
# Debian wants in every package's documentation directory, added to the staging tree only:
# the copyright in its machine-readable format and a compressed Debian changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlith)
set(CPACK_PACKAGE_VENDOR "The Quenlith developers")
set(CPACK_PACKAGE_CONTACT "The Quenlith developers <developers@quenlith.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt picks Wayland by itself on a Wayland desktop once its plugin is there; without it the
# program runs through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulation of a car braked to a stop by a cascaded controller")
# The extended description; CPack indents it and marks the empty line as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quenlith opens one window in which a cascaded controller brakes a car to a
stop at a chosen distance: a position loop commands a speed, a velocity loop
an acceleration, and an acceleration loop, which backs off beyond a set
deceleration limit, moves a lagged brake pedal.

The window shows the car on a road and a strip chart of its position,
velocity, pedal force and deceleration. Eight sliders set the gains, the
car's mass, the target, the initial speed and the deceleration limit while it
runs; a button switches between real time and fast time.")

# The Debian changelog's date, in the form it needs, from the release date.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${QUENLITH_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE QUENLITH_DEBIAN_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# CPack passes its pre-build script only the CPACK_ variables.
set(CPACK_QUENLITH_COPYRIGHT ${PROJECT_SOURCE_DIR}/data/debian/copyright)
set(CPACK_QUENLITH_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
set(CPACK_QUENLITH_DOCDIR ${CMAKE_INSTALL_DOCDIR})
find_program(QUENLITH_GZIP gzip REQUIRED)
set(CPACK_QUENLITH_GZIP ${QUENLITH_GZIP})
set(CPACK_QUENLITH_STRIP ${CMAKE_STRIP})
# The executable and the window's module, whose compiler's notes go (cmake/DebianDocs.cmake).
set(CPACK_QUENLITH_BINARIES ${CMAKE_INSTALL_BINDIR}/quenlith ${CMAKE_INSTALL_LIBDIR}/quenlith/quenlith-window.so)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake)

include(CPack)
