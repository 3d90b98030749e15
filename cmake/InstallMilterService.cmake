# Installs brenwick-milter's systemd unit and the options file it reads. Runs
# at install time (cmake --install, cpack), the only time the prefix is known:
# `cmake --install --prefix /usr` and cpack install under another prefix than
# the one configured. The unit names the program and the options file by
# their absolute paths under that prefix, as GNUInstallDirs makes them from it:
# the configuration folder is /etc for the prefix /usr (the package's),
# PREFIX/etc for /usr/local.
#
# Set by the install rule in Packaging.cmake that includes this script:
#   BRENWICK_MILTER_SOURCE_DIR   the unit's template and the options file
#   BRENWICK_MILTER_STAGING_DIR  where the unit is made before it is installed
#   BRENWICK_CONFIGURED_SBINDIR, BRENWICK_CONFIGURED_SYSCONFDIR,
#   BRENWICK_CONFIGURED_LIBDIR   the folders configured, relative to the
#                                prefix unless the user named absolute ones

# The install's list of files, which file(INSTALL) appends to, is all that
# leaves the block.
block(PROPAGATE CMAKE_INSTALL_MANIFEST_FILES)
  # systemd reads the units of /usr/lib/systemd/system and
  # /usr/local/lib/systemd/system alike; not LIBDIR, which may be multiarch.
  set(unitDir "lib/systemd/system")
  set(CMAKE_INSTALL_SBINDIR "${BRENWICK_CONFIGURED_SBINDIR}")
  set(CMAKE_INSTALL_SYSCONFDIR "${BRENWICK_CONFIGURED_SYSCONFDIR}")
  # Given, so that GNUInstallDirs does not look for the target architecture,
  # which an install script does not know.
  set(CMAKE_INSTALL_LIBDIR "${BRENWICK_CONFIGURED_LIBDIR}")
  # Makes CMAKE_INSTALL_FULL_<dir> from the CMAKE_INSTALL_PREFIX of this install.
  include(GNUInstallDirs)

  set(unit "${BRENWICK_MILTER_STAGING_DIR}/brenwick-milter.service")
  configure_file("${BRENWICK_MILTER_SOURCE_DIR}/brenwick-milter.service.in" "${unit}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${unitDir}" TYPE FILE
       FILES "${unit}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default" TYPE FILE
       RENAME brenwick-milter FILES "${BRENWICK_MILTER_SOURCE_DIR}/default")
endblock()
