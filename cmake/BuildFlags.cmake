# Flags for the binaries that go into a distribution package: the distribution's hardening
# (dpkg-buildflags where it exists: fortify, stack protector, format checks, relro and
# immediate binding), position-independent executables, and what it takes for two builds of
# one commit in different folders to give the same bytes.

option(PIPE_HARDENING "Build with the distribution's hardening flags" ON)

# The time that stands in for "now" in everything the build writes: the environment's
# SOURCE_DATE_EPOCH, else the commit's time, else the date of the package's changelog.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PIPE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(
      COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE PIPE_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
  if(git_failed OR NOT PIPE_SOURCE_DATE_EPOCH)
    execute_process(
        COMMAND dpkg-parsechangelog -l "${CMAKE_SOURCE_DIR}/packaging/deb/changelog" -STimestamp
        OUTPUT_VARIABLE PIPE_SOURCE_DATE_EPOCH
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT PIPE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(WARNING "No commit or changelog date found: builds will not be reproducible")
  string(TIMESTAMP PIPE_SOURCE_DATE_EPOCH "%s" UTC)
endif()
# rcc stamps every resource with its file's modification time, which differs between
# checkouts; it takes SOURCE_DATE_EPOCH instead, which only the build's own commands see.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PIPE_SOURCE_DATE_EPOCH}")

# Folder names and the clock must not reach the binaries. The build folder's map comes last so that it
# wins when the build folder lies inside the source tree.
add_compile_options(
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build"
    -Wdate-time)

if(PIPE_HARDENING AND WIN32)
  # PE has no relro, and fortify and the stack protector would need libssp's DLL. MinGW's linker:
  # address space layout randomisation with 64-bit entropy, no executable data,
  # and no link time stamp in the header, so that two builds of one commit give the same bytes.
  add_compile_options(-Wformat -Werror=format-security)
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat -Wl,--no-insert-timestamp)
elseif(PIPE_HARDENING)
  find_program(PIPE_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(PIPE_DPKG_BUILDFLAGS)
  if(PIPE_DPKG_BUILDFLAGS)
    # Only the hardening: optimisation and debug information stay with the build type,
    # and the folder maps above replace dpkg's.
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
          COMMAND ${CMAKE_COMMAND} -E env
                  "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                  "DEB_${kind}_MAINT_STRIP=-g -O2"
                  "${PIPE_DPKG_BUILDFLAGS}" --get ${kind}
          OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(pipe_${kind} UNIX_COMMAND "${flags}")
    endforeach()
  else()
    set(pipe_CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(pipe_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(pipe_LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  foreach(flag IN LISTS pipe_CPPFLAGS pipe_CXXFLAGS)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      # Fortified functions need an optimised build, and AddressSanitizer checks the same
      # calls by its own means.
      if(NOT PIPE_SANITIZE)
        add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>")
      endif()
    else()
      add_compile_options("${flag}")
    endif()
  endforeach()
  add_link_options(${pipe_LDFLAGS})
endif()

# The programs link only the system's libraries: no run path to carry into the installation.
set(CMAKE_SKIP_INSTALL_RPATH ON)

# Qt's headers want -fPIC, which the compiler would otherwise take for a shared library's
# code; link the programs as position-independent executables all the same.
if(NOT WIN32)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
endif()
