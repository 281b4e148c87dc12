# GoogleTest for the in-process tests, compiled here by the build's own compiler with its flags,
# standard library and sanitizers: a copy built elsewhere may not link with (or may not mean the
# same as) the code it tests. The sources come from, in this order:
# - FETCHCONTENT_SOURCE_DIR_GOOGLETEST, FetchContent's standard override, when it is set;
# - the sources Debian's googletest package installs, on a host that has Debian's paths;
# - a download of the pinned release, checked against its hash (on Windows and macOS, where no
#   copy of the sources comes with the system, this is the usual road).
include(FetchContent)

set(googletest_release v1.18.0)
set(GOOGLETEST_URL ""
    CACHE STRING
          "A mirror to download GoogleTest's pinned release from, not GitHub (its hash is checked)")
set(googletest_url "${GOOGLETEST_URL}")
if(NOT googletest_url)
  set(googletest_url
      "https://github.com/google/googletest/archive/refs/tags/${googletest_release}.tar.gz")
endif()
set(googletest_sha256 b9cf3c3d06dbae3eeca671e2a3ea33f3749e23eaa1389cd92c9d0a575e146128)
set(googletest_debian_sources /usr/src/googletest)

# Under wine a Windows CMake would find Debian's copy through wine's drive Z:, which no Windows
# machine has.
if(NOT FETCHCONTENT_SOURCE_DIR_GOOGLETEST AND NOT CMAKE_HOST_WIN32
   AND EXISTS "${googletest_debian_sources}/CMakeLists.txt")
  set(FETCHCONTENT_SOURCE_DIR_GOOGLETEST "${googletest_debian_sources}")
endif()

set(googletest_source "${googletest_url}")
if(NOT FETCHCONTENT_SOURCE_DIR_GOOGLETEST)
  # Downloaded here rather than by FetchContent, so that a machine that cannot reach it gets one
  # message that says what to do instead.
  set(googletest_archive "${CMAKE_BINARY_DIR}/_deps/googletest-${googletest_release}.tar.gz")
  if(NOT EXISTS "${googletest_archive}")
    set(googletest_problem "")
    if(FETCHCONTENT_FULLY_DISCONNECTED)
      set(googletest_problem "downloads are off (FETCHCONTENT_FULLY_DISCONNECTED)")
    else()
      message(STATUS "Downloading GoogleTest ${googletest_release}")
      file(DOWNLOAD "${googletest_url}" "${googletest_archive}.part" STATUS googletest_status
           INACTIVITY_TIMEOUT 30)
      list(GET googletest_status 0 googletest_code)
      if(googletest_code EQUAL 0)
        file(SHA256 "${googletest_archive}.part" googletest_got)
        if(googletest_got STREQUAL googletest_sha256)
          file(RENAME "${googletest_archive}.part" "${googletest_archive}")
        else()
          set(googletest_problem "the download's SHA256 is not the pinned one")
        endif()
      else()
        list(GET googletest_status 1 googletest_problem)
        set(googletest_problem "the download failed: ${googletest_problem}")
      endif()
      file(REMOVE "${googletest_archive}.part")
    endif()
    if(googletest_problem)
      message(
        FATAL_ERROR
          "GoogleTest not found, and ${googletest_problem}.\n"
          "The tests need GoogleTest's sources (${googletest_release}). Either install them (on "
          "Debian: apt-get install googletest), or pass their folder with "
          "-DFETCHCONTENT_SOURCE_DIR_GOOGLETEST=<path>, or configure where the build can download "
          "${googletest_url}.\n"
          "To build the programs alone, configure with -DBUILD_TESTING=OFF (the run preset does).")
    endif()
  endif()
  set(googletest_source "${googletest_archive}")
endif()

FetchContent_Declare(googletest URL "${googletest_source}" URL_HASH "SHA256=${googletest_sha256}")

# Only GoogleTest itself, built into the tests and never installed. Cache entries, because
# GoogleTest's own option() calls would otherwise reset them.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# GoogleTest looks for Python for its own tests, which are not built here; 1.12.1, Debian 12's,
# does so whether they are built or not, and says "Could NOT find Python" on a machine without
# it. Only while GoogleTest is configured: the project itself looks for neither.
set(CMAKE_DISABLE_FIND_PACKAGE_Python TRUE)
set(CMAKE_DISABLE_FIND_PACKAGE_Python3 TRUE)
set(CMAKE_DISABLE_FIND_PACKAGE_PythonInterp TRUE)
FetchContent_MakeAvailable(googletest)
unset(CMAKE_DISABLE_FIND_PACKAGE_Python)
unset(CMAKE_DISABLE_FIND_PACKAGE_Python3)
unset(CMAKE_DISABLE_FIND_PACKAGE_PythonInterp)

# The project's gates are for its own code: GoogleTest's headers are system headers to the tests
# (the target property, as CMake 3.25 passes FetchContent_Declare's SYSTEM on to a download).
set_target_properties(gtest gtest_main PROPERTIES SYSTEM ON COMPILE_WARNING_AS_ERROR OFF
                                                  CXX_CLANG_TIDY "")
include(GoogleTest)
