# Packages: a Debian package (cpack -G DEB) on Linux and a zip for Windows
# servers (cpack in the windows build). Only the programs, their manuals and
# the package's own documents are installed: no tests, no static libraries.
# `cmake --install --prefix /usr` installs the Debian package's files less the
# two only a Debian package has (its changelog and lintian's overrides).
#
# Included before the subdirectories: they read BRENWICK_INSTALL_BINDIR in
# their install() rules.

if(WIN32)
  # The zip holds brenwick.exe, brenwick-tune.exe, README.txt and LICENSE.txt
  # at its top level.
  set(BRENWICK_INSTALL_BINDIR ".")
else()
  include(GNUInstallDirs)
  set(BRENWICK_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}")
endif()

set(BRENWICK_PACKAGE_MAINTAINER
    "brenwick maintainers <maintainers@users.noreply.c-seed-4b4857cf.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME "brenwick")
set(CPACK_PACKAGE_VENDOR "Quillmere")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "token dictionary tool for a Bayesian mail-server spam filter")
set(CPACK_PACKAGE_CONTACT "${BRENWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
# Never the build folder's umask: a package's folders are 755, whoever builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "brenwick-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Windows servers open them in Notepad: CR LF line ends.
  configure_file("${PROJECT_SOURCE_DIR}/docs/windows/README.txt"
                 "${PROJECT_BINARY_DIR}/package/README.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file("${PROJECT_SOURCE_DIR}/LICENSE"
                 "${PROJECT_BINARY_DIR}/package/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${PROJECT_BINARY_DIR}/package/README.txt"
                "${PROJECT_BINARY_DIR}/package/LICENSE.txt" DESTINATION ".")
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  # Raised with each entry of docs/debian/changelog for the same version.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 2)
  set(CPACK_DEBIAN_PACKAGE_SECTION "mail")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # The extended description; CPack puts the summary above it as the synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "brenwick builds, maintains and tests the token dictionary of a Bayesian spam
filter running in a mail server's transfer agent. It trains a dictionary from
folders of spam and legitimate mail, scores single messages or whole folders
against it, prunes it, and leaves reload and save requests for the filter.
.
brenwick-tune cross-validates candidate filter settings on the administrator's
own folders of spam and legitimate mail and reports which settings catch the
most spam for the legitimate mail they lose.
.
brenwick-reg shows and changes the registry store that holds the filter's
settings on systems without a Windows registry.
.
brenwick-filter scores a message against a dictionary as a pipe filter for
procmail, maildrop or Postfix and marks it with X-Spam-Status and
X-Spam-Flag header fields.
.
brenwick-milter is the spam filter itself for Postfix and Sendmail: it
scores each message against a dictionary and marks or rejects spam.
.
brenwick-learn learns the messages that users call spam or ham, as
Dovecot's IMAPSieve pipes them to it when a message is moved into or out of
the Junk folder, and brings them into the dictionary in the background.")
  # Depends: exactly the shared libraries the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The milter's system user and the learning group are made by the postinst script.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/docs/debian/milter/postinst"
                                         "${PROJECT_SOURCE_DIR}/docs/debian/milter/conffiles")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  set(docDir "${CMAKE_INSTALL_DATADIR}/doc/brenwick")
  set(stagedDocs "${PROJECT_BINARY_DIR}/package")
  # Manuals and changelog are installed compressed; -n keeps the name and
  # time out of the gzip header so that the package is reproducible.
  set(compressed "")
  foreach(source docs/man/brenwick.1 docs/man/brenwick-reg.1 docs/man/brenwick-tune.1
                 docs/man/brenwick-filter.1 docs/man/brenwick-learn.1
                 docs/man/brenwick-milter.8 docs/debian/changelog)
    get_filename_component(name "${source}" NAME)
    if(name STREQUAL "changelog")
      set(name "changelog.Debian")
    endif()
    set(output "${stagedDocs}/${name}.gz")
    add_custom_command(
      OUTPUT "${output}"
      # Ninja makes an output's folder itself, Makefiles do not.
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${stagedDocs}"
      COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/${source}" > "${output}"
      DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND compressed "${output}")
  endforeach()
  add_custom_target(package_documents ALL DEPENDS ${compressed})

  install(FILES "${stagedDocs}/brenwick.1.gz" "${stagedDocs}/brenwick-reg.1.gz"
                "${stagedDocs}/brenwick-tune.1.gz" "${stagedDocs}/brenwick-filter.1.gz"
                "${stagedDocs}/brenwick-learn.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  # brenwick-milter's manual, its systemd unit (running as the user the
  # postinst script makes) and the options the unit reads. The unit names the
  # folders of the install, which are known only when it runs.
  install(FILES "${stagedDocs}/brenwick-milter.8.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8")
  install(CODE "
    set(BRENWICK_MILTER_SOURCE_DIR [[${PROJECT_SOURCE_DIR}/docs/debian/milter]])
    set(BRENWICK_MILTER_STAGING_DIR [[${stagedDocs}/milter]])
    set(BRENWICK_CONFIGURED_SBINDIR [[${CMAKE_INSTALL_SBINDIR}]])
    set(BRENWICK_CONFIGURED_SYSCONFDIR [[${CMAKE_INSTALL_SYSCONFDIR}]])
    set(BRENWICK_CONFIGURED_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
    include([[${CMAKE_CURRENT_LIST_DIR}/InstallMilterService.cmake]])")
  install(FILES "${PROJECT_SOURCE_DIR}/docs/debian/copyright" DESTINATION "${docDir}")

  # What only a Debian package has: its changelog, and lintian's verdicts that
  # do not apply to it, with the reasons. A plain `cmake --install` leaves the
  # component out; cpack installs everything else, then it.
  set(debianOnly debian-package)
  install(FILES "${stagedDocs}/changelog.Debian.gz" DESTINATION "${docDir}"
          COMPONENT ${debianOnly} EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_SOURCE_DIR}/docs/debian/lintian-overrides"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME brenwick
          COMPONENT ${debianOnly} EXCLUDE_FROM_ALL)
  # Build folder, project, component (ALL: every one not excluded), subfolder.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                   "${PROJECT_BINARY_DIR};${PROJECT_NAME};${debianOnly};/")
endif()

include(CPack)
