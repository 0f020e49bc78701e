# Installing the desktop game and packaging it as a .deb.
#
#   cmake --install BUILD --prefix PREFIX    PREFIX/bin/fallbeat, the package in
#                                            PREFIX/share/fallbeat/res, the menu entry and icon
#   cpack --config BUILD/CPackConfig.cmake   fallbeat_VERSION_ARCH.deb (installs into /usr)
#
# The program finds its package at ../share/fallbeat from its own folder (DataPaths), so the
# installed tree can live under any prefix.
include(GNUInstallDirs)

if(TARGET fallbeat)
  install(TARGETS fallbeat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/res DESTINATION ${CMAKE_INSTALL_DATADIR}/fallbeat)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/desktop/share/fallbeat.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/desktop/share/fallbeat.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fallbeat)
  # The licence of the program and of what the package ships beside it (machine-readable, where
  # Debian looks for it), and the licence's full text.
  install(FILES ${PROJECT_SOURCE_DIR}/platform/desktop/share/copyright ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fallbeat)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fallbeat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fallbeat")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "Fallbeat developers <fallbeat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-lane rhythm game")
set(CPACK_PACKAGE_DESCRIPTION
  "Keys fall down four lanes in perspective in time with the music; tap each as it crosses the hit line. Fifteen built-in songs, and charts made from your own music by an analysis of the song.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The runtime libraries the program links, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libavformat and libavcodec are opened at run time for formats libsndfile and mpg123 cannot
# read, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavformat59, libavcodec59")
# Only the desktop game goes into the package, not the static libraries of the build.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
