# Install layout and the two Debian packages.
#
#   cmake --install build/release --prefix /usr/local      (the game and the server)
#   cmake --build build/release --target package           (orvane-rush_*.deb, orvane-server_*.deb)
#
# bin/orvane-rush finds its data at ../share/orvane-rush, bin/orvane-server its page at
# ../share/orvane-server/web, so a prefix chosen at install time needs nothing baked in.
include(GNUInstallDirs)

set(ORVANE_APP_ID org.orvanerush.OrvaneRush)
set(ORVANE_HOMEPAGE "https://orvanerush.org/" CACHE STRING "The game's web page, named in the metainfo")

# The game.
if(TARGET orvane-rush)
  install(TARGETS orvane-rush RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  install(DIRECTORY ${ORVANE_SOURCE_ASSETS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-rush/assets
          COMPONENT game)
  install(DIRECTORY ${ORVANE_GENERATED_ASSETS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-rush/generated
          COMPONENT game PATTERN Icon EXCLUDE)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${ORVANE_GENERATED_ASSETS}/Icon/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${ORVANE_APP_ID}.png COMPONENT game)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ORVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${ORVANE_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/${ORVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${ORVANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
endif()

# The server: the program, its page, the service unit and the default settings.
if(TARGET orvane-server)
  install(TARGETS orvane-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(DIRECTORY ${ORVANE_WEB_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-server/web
          COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/deploy/orvane-server.service
          DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/deploy/server.conf ${PROJECT_SOURCE_DIR}/deploy/nginx-orvane-server.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane-server/examples COMPONENT server)
  # /etc only in the package: a plain `cmake --install` into a prefix must not write there.
  install(FILES ${PROJECT_SOURCE_DIR}/deploy/server.conf DESTINATION /etc/orvane-rush
          COMPONENT server EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-rush)
set(CPACK_PACKAGE_VENDOR "The Orvane Rush team")
set(CPACK_PACKAGE_CONTACT "The Orvane Rush team <team@orvanerush.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVANE_HOMEPAGE})
# Library dependencies come from the binaries themselves (dpkg-shlibdeps): runtime packages only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The build keeps debug information; the packages do not.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME orvane-rush)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Text is drawn with the CJK font found through fontconfig at run time.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_COMPONENT_GAME_DESCRIPTION "Tap-battle role-playing game in portrait
Tap the enemy, hire allies, collect equipment and treasures, reincarnate and
climb the online ranking. Japanese, English, Chinese and Korean.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME orvane-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Game server for Orvane Rush
Keeps player summaries in SQLite or PostgreSQL, ranks players, serves opponents
for versus battles and a public leaderboard page. Ships a systemd unit
(orvane-server.service) and its settings in /etc/orvane-rush/server.conf.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/server/conffiles)

include(CPack)

# Builds both packages from this build, unpacks them and runs what is inside (scripts/package-test.sh).
if(ORVANE_BUILD_TESTS AND TARGET orvane-rush AND TARGET orvane-server)
  add_test(NAME package_test
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/package-test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_test PROPERTIES TIMEOUT 300)
endif()
