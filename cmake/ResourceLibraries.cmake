# sk_resource_libraries(<prefix> LIBRARY <file name> LANGUAGES <languages.tsv> RC <folder>
#                       STAGE <stage folder> ASSETS <target> INCLUDES <dir>... DEPENDS <file>...)
#
# One resource-only library per line of the languages table (tab separated: resource tag,
# section, resdllpath, shown name; lines starting with '#' are comments), built from
# <RC folder>/<tag>.rc into ${CMAKE_CURRENT_BINARY_DIR}/<tag>/<file name> as target
# <prefix>_<tag with '_' for '-'>. A resource-only library has no code: no runtime, no imports,
# no entry point. Sets in the caller's scope
#   <prefix>_TARGETS         the libraries' targets
#   <prefix>_STAGE_COMMANDS  COMMAND lines that copy each library to <stage>/<resdllpath>/
# for the caller's stage target, and empties CMAKE_C_STANDARD_LIBRARIES in the caller's folder
# (call it at folder level). Each library waits for the ASSETS target; its .rc is compiled again
# when one of the DEPENDS files (the assets' stamp, included .rc files, headers) changes.
function(sk_resource_libraries prefix)
  cmake_parse_arguments(A "" "LIBRARY;LANGUAGES;RC;STAGE;ASSETS" "INCLUDES;DEPENDS" ${ARGN})
  file(STRINGS ${A_LANGUAGES} _lines ENCODING UTF-8 REGEX "^[^#]")
  set(_targets)
  set(_commands)
  foreach(_line IN LISTS _lines)
    # Backslashes first: one before a list separator would escape it.
    string(REPLACE "\\" "/" _line "${_line}")
    string(REPLACE "\t" ";" _fields "${_line}")
    list(GET _fields 0 _tag)
    list(GET _fields 2 _folder)
    string(REGEX REPLACE "^/+|/+$" "" _folder "${_folder}")
    string(REPLACE "-" "_" _id "${_tag}")
    set(_target ${prefix}_${_id})
    get_filename_component(_name ${A_LIBRARY} NAME_WE)

    add_library(${_target} MODULE ${A_RC}/${_tag}.rc)
    set_target_properties(${_target} PROPERTIES
      OUTPUT_NAME ${_name} PREFIX "" SUFFIX ".dll" LINKER_LANGUAGE C
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${_tag})
    target_include_directories(${_target} PRIVATE ${A_RC} ${A_INCLUDES})
    target_link_options(${_target} PRIVATE -nostdlib -Wl,-e,0 -Wl,--subsystem,windows
      -Wl,--no-insert-timestamp -s)
    set_source_files_properties(${A_RC}/${_tag}.rc PROPERTIES OBJECT_DEPENDS "${A_DEPENDS}")
    add_dependencies(${_target} ${A_ASSETS})

    list(APPEND _targets ${_target})
    list(APPEND _commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${A_STAGE}/${_folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${_target}>
        ${A_STAGE}/${_folder}/${A_LIBRARY})
  endforeach()
  # The libraries link no runtime: the standard libraries are read per folder at generation.
  set(CMAKE_C_STANDARD_LIBRARIES "" PARENT_SCOPE)
  set(${prefix}_TARGETS ${_targets} PARENT_SCOPE)
  set(${prefix}_STAGE_COMMANDS ${_commands} PARENT_SCOPE)
endfunction()
