# Install rules and the Debian package (CPack). Relocatable: every destination is relative to the
# install prefix, and DESTDIR is honoured. A Debian package puts the executable in /usr/games
# (CMAKE_INSTALL_BINDIR=games, as the "package" preset does).

# Documentation goes under the package's name, as Debian wants it, not the project's capitalised one.
set(CMAKE_INSTALL_DOCDIR "share/doc/tessarine" CACHE PATH "Documentation (README, licences)")
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TESSARINE_APP_ID "org.tessarine.Tessarine")

install(TARGETS tessarine RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES README.md LICENSE data/copyright DESTINATION "${CMAKE_INSTALL_DOCDIR}")

if(UNIX AND NOT APPLE)
  # The manual page (with the version filled in) and the changelog, compressed as Debian wants them:
  # gzip -n keeps no name or time, so the files are the same on every build.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(docs_dir "${PROJECT_BINARY_DIR}/docs")
  configure_file(data/tessarine.6.in "${docs_dir}/tessarine.6" @ONLY)
  configure_file(data/changelog "${docs_dir}/changelog" COPYONLY)
  add_custom_command(
    OUTPUT "${docs_dir}/tessarine.6.gz" "${docs_dir}/changelog.gz"
    COMMAND "${GZIP_EXECUTABLE}" -9nkf tessarine.6 changelog
    DEPENDS "${docs_dir}/tessarine.6" "${docs_dir}/changelog"
    WORKING_DIRECTORY "${docs_dir}"
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(tessarine_docs ALL DEPENDS "${docs_dir}/tessarine.6.gz" "${docs_dir}/changelog.gz")

  install(FILES "${docs_dir}/tessarine.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
  install(FILES "${docs_dir}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  install(FILES "data/${TESSARINE_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "data/${TESSARINE_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  install(DIRECTORY data/icons/hicolor DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
endif()

# cpack -G DEB in a release tree configured with the "package" preset (scripts/package-deb.sh).
set(CPACK_PACKAGE_NAME "tessarine")
set(CPACK_PACKAGE_VENDOR "The Tessarine project")
set(CPACK_PACKAGE_CONTACT "The Tessarine project <tessarine@tessarine.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "block breaker where the blocks are a picture")
# The long description; CPack puts the summary above it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessarine lays a stained-glass mosaic over a background picture. You steer a
paddle with the mouse, launch the ball with a click and break the mosaic away
tile by tile until the picture underneath shows. Clear a stage and its three
reward pictures open in the album.
.
There are six stages; the sixth opens once the first five are cleared. Every
picture and sound is inside the one executable.")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
