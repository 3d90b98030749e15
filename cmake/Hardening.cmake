# Exploit mitigations for every program this tree builds, in one place.
#
# brenwick parses mail and dictionary files that an attacker can shape, and
# administrators run it as root (it writes the registry store under /var/lib)
# or as a Windows administrator. A memory error that slips past the tests must
# then be hard to turn into code execution. So release and package builds get
# the hardening Debian builds its own packages with (dpkg-buildflags'
# hardening=+all) plus stack-clash and control-flow protection, and
# scripts/package checks the result: hardening-check on the programs in the
# Debian package, the PE header of the Windows programs.
#
# Included once, before any target is made: the options are directory-wide,
# so the libraries, the programs and the tests are all built alike.
#
# Sanitizer and fuzzer builds (-fsanitize in CMAKE_CXX_FLAGS) are left alone:
# their instrumentation checks every access these options would guard, more
# precisely, and glibc's fortified functions would hide some calls from the
# sanitizers' interceptors.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR CMAKE_C_FLAGS MATCHES "-fsanitize")
  message(STATUS "Hardening: off (sanitizer build)")
  return()
endif()

if(WIN32)
  # PE programs: a relocatable image loaded at a random address anywhere in
  # the 64-bit space (ASLR, high-entropy ASLR) with no executable data (DEP).
  # binutils 2.36 and later set all three by default; asking for them keeps
  # an older linker from quietly leaving them out.
  if(MINGW)
    add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
  endif()
  return()
endif()

# Position-independent executables, so that ASLR moves the program's own code
# too. The property adds -fPIE when compiling; check_pie_supported() makes
# CMake add -pie when linking (policy CMP0083) rather than leave it to the
# compiler's default.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE pieMessage LANGUAGES C CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "Hardening: the linker cannot make PIE programs: ${pieMessage}")
endif()

# Each flag only where the compiler knows it (-fcf-protection is x86 only).
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "BRENWICK_HAS${flag}" hasFlag)
  check_cxx_compiler_flag(${flag} ${hasFlag})
  if(${hasFlag})
    add_compile_options(${flag})
  endif()
endforeach()

# _FORTIFY_SOURCE turns memcpy, snprintf, read and their kind into checked
# versions where the buffer size is known. Level 3 also uses sizes known only
# at run time (GCC 12, clang 9; glibc treats 3 as 2 with older compilers). It
# needs the optimiser - glibc warns and does nothing at -O0 - so it is only
# defined when the build's flags ask for -O1 or more: not in a plain Debug
# build. -U first: some toolchains predefine a level of their own.
function(brenwick_flags_optimise flags result)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${flags}")
  list(POP_BACK levels last)  # the compiler obeys the last -O
  if(last AND NOT last MATCHES "-O0$")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

get_property(multiConfig GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT multiConfig)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  brenwick_flags_optimise("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" optimised)
  if(optimised)
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
  else()
    message(STATUS "Hardening: no _FORTIFY_SOURCE (not an optimised build)")
  endif()
else()
  set(optimisedConfigs "")
  foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
    string(TOUPPER "${config}" configUpper)
    brenwick_flags_optimise("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${configUpper}}" optimised)
    if(optimised)
      list(APPEND optimisedConfigs "${config}")
    endif()
  endforeach()
  list(JOIN optimisedConfigs "," optimisedConfigs)
  add_compile_options("$<$<CONFIG:${optimisedConfigs}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()

# Read-only relocations, resolved at start-up: the GOT cannot be overwritten
# after the program has started.
check_linker_flag(CXX "LINKER:-z,relro,-z,now" BRENWICK_HAS_RELRO_NOW)
if(BRENWICK_HAS_RELRO_NOW)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
