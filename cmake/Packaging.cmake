# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration and the Debian package (make package). The AppStream ID is the
# reverse-DNS name of the project's home; the desktop entry, the icon and the metainfo are
# named after it.
set(SORTILEX_HOMEPAGE "https://sortilex.github.io")
set(SORTILEX_DEVELOPER_ID "io.github.sortilex")
set(SORTILEX_APP_ID "${SORTILEX_DEVELOPER_ID}.Sortilex")
set(SORTILEX_MAINTAINER "The Sortilex developers <sortilex@example.org>")

include(${CMAKE_CURRENT_LIST_DIR}/ReleaseNotes.cmake)
sortilex_release_notes(${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# A man page, gzipped as a package ships it, installed in section 1.
function(sortilex_man_page name)
  set(man ${CMAKE_CURRENT_BINARY_DIR}/${name}.1.gz)
  add_custom_command(OUTPUT ${man}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/${name}.1 > ${man}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/${name}.1)
  add_custom_target(sortilex_man_${name} ALL DEPENDS ${man})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# Icons in the theme's sizes rendered from the SVG through Qt SVG, the desktop entry, the
# settings files' MIME type, the AppStream metainfo, the man pages, the tool's completion.
function(sortilex_desktop_integration)
  find_package(Qt6 REQUIRED COMPONENTS Svg)
  add_executable(sortilex_render_icon ${PROJECT_SOURCE_DIR}/tools/RenderIcon.cpp)
  target_link_libraries(sortilex_render_icon PRIVATE Qt6::Svg Qt6::Gui)
  set(sizes 16 22 24 32 48 64 128 256)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs)
  foreach(size IN LISTS sizes)
    list(APPEND pngs ${icon_dir}/${size}x${size}/sortilex.png)
  endforeach()
  add_custom_command(OUTPUT ${pngs}
    COMMAND sortilex_render_icon ${PROJECT_SOURCE_DIR}/resources/sortilex.svg ${icon_dir} ${sizes}
    DEPENDS sortilex_render_icon ${PROJECT_SOURCE_DIR}/resources/sortilex.svg
    COMMENT "Rendering the icon in the theme's sizes")
  add_custom_target(sortilex_desktop_files ALL DEPENDS ${pngs})
  foreach(size IN LISTS sizes)
    install(FILES ${icon_dir}/${size}x${size}/sortilex.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${SORTILEX_APP_ID}.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sortilex.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${SORTILEX_APP_ID}.svg)

  configure_file(${PROJECT_SOURCE_DIR}/resources/sortilex.desktop.in
    ${CMAKE_CURRENT_BINARY_DIR}/${SORTILEX_APP_ID}.desktop @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${SORTILEX_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sortilex-settings.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${SORTILEX_APP_ID}.xml)
  configure_file(${PROJECT_SOURCE_DIR}/resources/sortilex.metainfo.xml.in
    ${CMAKE_CURRENT_BINARY_DIR}/${SORTILEX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${SORTILEX_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  sortilex_man_page(sortilex)
  sortilex_man_page(sortilex-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sortilex-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sortilex-cli)
endfunction()

# The package's documentation folder: the changelog made from CHANGELOG.md, the copyright
# file and the example settings files.
function(sortilex_package_docs)
  string(TIMESTAMP today "%Y-%m-%d" UTC)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
      -DAWK_SCRIPT=${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.awk -DOUTPUT=${changelog}
      -DPACKAGE=sortilex "-DMAINTAINER=${SORTILEX_MAINTAINER}"
      -DUNRELEASED_VERSION=${SORTILEX_PACKAGE_VERSION} -DTODAY=${today}
      -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.awk
      ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    COMMENT "Making the Debian changelog from CHANGELOG.md" VERBATIM)
  add_custom_target(sortilex_changelog ALL DEPENDS ${changelog})
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/sortilex)
  install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${doc})
  file(GLOB examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.stg)
  install(FILES ${examples} DESTINATION ${doc}/examples)
endfunction()

# make package: a Debian package of both programs with their data, installed under /usr.
function(sortilex_debian_package)
  set(SORTILEX_PACKAGED_PROGRAMS ${ARGN})
  find_program(CMAKE_OBJCOPY objcopy REQUIRED)
  find_program(CMAKE_STRIP strip REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/StripForPackage.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/StripForPackage.cmake @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/StripForPackage.cmake)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME sortilex)
  set(CPACK_PACKAGE_VENDOR "The Sortilex developers")
  set(CPACK_PACKAGE_CONTACT "${SORTILEX_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_VERSION ${SORTILEX_PACKAGE_VERSION})
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SORTILEX_HOMEPAGE})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random allocation lists for studies")
  # Lines of the extended description stay within 80 columns.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Sortilex produces random allocation lists for studies in which subjects"
    "are assigned to groups: permuted blocks, subject codes, an optional runs"
    "test, stratified lists and REDCap allocation tables, with listings as a"
    "web page, a text or CSV file, an output window or clipboard text, a record"
    "beside every listing and a balance report. sortilex-cli writes the same"
    "lists from a settings file without a window.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_STRIP_FILES OFF)  # StripForPackage.cmake strips, keeping the debug information
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # The libraries the programs link come from dpkg-shlibdeps; the plug-ins Qt loads at run
  # time (SVG for the icon) are named here; X11 comes with Qt GUI itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation2, qt6-wayland")
  include(CPack)
endfunction()
