# GoogleTest and GoogleMock for the unit tests, as the targets `gtest` and
# `gmock` that every test target links.
#
# An installed GoogleTest comes first: packagers and most developer machines
# have one, and it saves building it. Without one, its sources are built here:
# Debian's googletest package puts them in /usr/src/googletest.
#
# The cross build always builds the sources: an installed GoogleTest is built
# for the build machine, and the Windows tests need one built by the same
# mingw-w64 compiler with the same static runtime. (The toolchain file limits
# find_package to the mingw-w64 root anyway; this keeps it so if that changes.)
#
# Included only when the tests are built: without them nothing here is needed.

set(BRENWICK_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources, built when no installed GoogleTest is found")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest)
endif()

if(TARGET GTest::gtest AND TARGET GTest::gmock)
  # Aliases made here are seen from this folder down, which is the whole tree.
  add_library(gtest ALIAS GTest::gtest)
  add_library(gmock ALIAS GTest::gmock)
elseif(TARGET GTest::gtest)
  # Building the sources now would clash with the imported GTest:: targets.
  message(FATAL_ERROR "GoogleTest is installed without GoogleMock (Debian: libgmock-dev). "
    "Install GoogleMock, or configure with -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON to build "
    "both from ${BRENWICK_GTEST_SOURCE_DIR}.")
elseif(EXISTS "${BRENWICK_GTEST_SOURCE_DIR}/CMakeLists.txt")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Built with this build's compiler and flags; only when a test needs it.
  add_subdirectory("${BRENWICK_GTEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL)
else()
  message(FATAL_ERROR "GoogleTest not found: no installed GoogleTest and no sources in "
    "BRENWICK_GTEST_SOURCE_DIR (${BRENWICK_GTEST_SOURCE_DIR}). Install it (Debian: "
    "scripts/bootstrap, or libgtest-dev libgmock-dev), point BRENWICK_GTEST_SOURCE_DIR at its "
    "sources, or configure with -DBRENWICK_TESTS=OFF.")
endif()
