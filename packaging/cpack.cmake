# The Debian package: `cpack -G DEB` in a build tree (see `make package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvoren)
set(CPACK_PACKAGE_VENDOR "Talvoren developers")
set(CPACK_PACKAGE_CONTACT "Talvoren developers <talvoren@talvoren.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SHA-256 over hex-word text, with a nonce search")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # talvoren_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Talvoren computes SHA-256 with every 32-bit word of the computation held as
eight lowercase hex digits of text between operations; its digests are
bit-identical to SHA-256. Around that engine it runs a nonce search, showing
every new minimum or hash below a target limit in a result window and, on
request, appending it to Talvoren.Data.txt.
.
The package holds the Qt 6 desktop program talvoren and the command-line
program talvoren-cli (digests, round traces, the word calculator).")
# Library packages from what the installed programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TALVOREN_BUILD_GUI)
  # Qt loads its window-system plugins at run time, so shlibdeps cannot see
  # them; libqt6gui6 only recommends the package that holds them. The windows'
  # captions fit their fields in an Arial-compatible font.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
