set(SK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/ResourceLibraries.cmake)

# Flags every target of ours carries. Programs link statically so no MinGW DLL must ship.
add_library(sk_flags INTERFACE)
target_compile_definitions(sk_flags INTERFACE UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601
  NOMINMAX)
target_compile_options(sk_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
target_link_options(sk_flags INTERFACE -static -static-libgcc -static-libstdc++)

# sk_library(name SOURCES... [LIBS ...] [PRIVATE_LIBS ...] [INCLUDES ...]) : a static layer
# library with our flags. LIBS are what its headers expose (users compile against them too);
# PRIVATE_LIBS only what its sources use (still linked into the program, never on users' paths).
function(sk_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC sk_flags ${A_LIBS})
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
  if(A_INCLUDES)
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
  endif()
endfunction()

# The version every program carries unless it names its own.
set(SK_PROGRAM_VERSION "1.0.0.0" CACHE STRING "Version written into the programs")

# sk_program(name [GUI] [WMAIN] [VERSION a.b.c.d] [DESCRIPTION text] SOURCES... LIBS...) : a
# Windows program. Every program carries version information and an application manifest
# (common controls 6, runs as the invoker), declares the subsystem version of the functions it
# imports (Windows 7, as _WIN32_WINNT says), and is stripped outside Debug builds.
function(sk_program name)
  cmake_parse_arguments(A "GUI;WMAIN" "VERSION;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(NOT A_VERSION)
    set(A_VERSION ${SK_PROGRAM_VERSION})
  endif()
  if(NOT A_DESCRIPTION)
    set(A_DESCRIPTION ${name})
  endif()
  set(SK_PI_NAME ${name})
  set(SK_PI_VERSION ${A_VERSION})
  string(REPLACE "." "," SK_PI_VERSION_COMMAS "${A_VERSION}")
  set(SK_PI_DESCRIPTION "${A_DESCRIPTION}")
  set(_info_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_info)
  set(SK_PI_MANIFEST ${_info_dir}/${name}.exe.manifest)
  configure_file(${SK_CMAKE_DIR}/Program.manifest.in ${SK_PI_MANIFEST} @ONLY)
  configure_file(${SK_CMAKE_DIR}/ProgramInfo.rc.in ${_info_dir}/ProgramInfo.rc @ONLY)
  set_source_files_properties(${_info_dir}/ProgramInfo.rc PROPERTIES
    OBJECT_DEPENDS ${SK_PI_MANIFEST})

  add_executable(${name} ${A_SOURCES} ${_info_dir}/ProgramInfo.rc)
  target_link_libraries(${name} PRIVATE sk_flags ${A_LIBS})
  target_link_options(${name} PRIVATE
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,1
    -Wl,--major-os-version,6 -Wl,--minor-os-version,1
    $<$<NOT:$<CONFIG:Debug>>:-s>)
  if(A_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  if(A_WMAIN)
    target_link_options(${name} PRIVATE -municode)
  endif()
endfunction()

# sk_test(name SOURCES... LIBS... [DISPLAY] [CP936]) : one GoogleTest program run as one CTest
# entry under Wine. DISPLAY marks tests that create windows: scripts/test.sh runs them with an Xvfb
# display. CP936 runs the program a second time with the Chinese ANSI code page (936), for the
# cases that skip themselves under the default code page.
function(sk_test name)
  cmake_parse_arguments(A "DISPLAY;CP936" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT SK_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sk_flags ${A_LIBS} sk_testmain gmock gtest)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(labels unit)
  if(A_DISPLAY)
    set(labels display)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(A_CP936)
    add_test(NAME ${name}_cp936 COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name}_cp936 PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" ENVIRONMENT "LC_ALL=zh_CN.UTF-8")
  endif()
endfunction()
