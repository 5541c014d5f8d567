# Fails the build when the program's imports from RQ_DevSearch.dll are not exactly the six names
# of the library's interface. Arguments: -DOBJDUMP=<objdump> -DEXE=<program>.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCH "DLL Name: RQ_DevSearch\\.dll[^\n]*\n[^\n]*\n(([^\n]+\n)*)" _block "${_dump}")
set(_block "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "RQ_DS_[A-Za-z]+" _names "${_block}")
list(SORT _names)
set(_expected RQ_DS_DevSearch RQ_DS_FreeProtocol RQ_DS_GetDevStatusList RQ_DS_InitProtocol
  RQ_DS_ModifyNetAddr RQ_DS_SetDevStatusNotify)
if(NOT "${_names}" STREQUAL "${_expected}")
  message(FATAL_ERROR "${EXE} imports [${_names}] from RQ_DevSearch.dll, expected [${_expected}]")
endif()
