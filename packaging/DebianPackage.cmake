# `make deb`: a Debian package of whatever `cmake --install` lays out, below
# /usr, its Depends worked out by dpkg-shlibdeps from the libraries the
# programs link. The programs go in stripped and the manual pages compressed,
# as Debian has them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestriva)
set(CPACK_PACKAGE_VERSION ${kestriva_version})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(KESTRIVA_MAINTAINER "KESTRIVA developers <kestriva@example.org>" CACHE STRING "The package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRIVA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "last-callers door for RemoteAccess bulletin-board systems")
# CPack puts the summary first, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KESTRIVA shows a BBS caller, and the sysop at the local screen, the latest
callers of the board from RemoteAccess's LASTCALL.BBS, drawn over the sysop's
own ANSI screen with colour fades, flashing names and a pulsing page prompt.
It is a DOS door built for Linux: it reads the usual drop files (DOOR.SYS,
DOOR32.SYS, DORINFOn.DEF and others) and reaches its caller over a serial
device, a pty, standard input and output, TCP or an inherited socket.
kestriva-setup is the full-screen editor of the door's configuration record,
kestriva-callers keeps LASTCALL.BBS for a BBS that writes none, and
kestriva-preview draws the pages a caller would see, as pictures.")
# Control files with the modes Debian gives them, whatever the umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManualPages.cmake)
include(CPack)
