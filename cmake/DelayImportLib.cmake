# cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIB=... -DDLL=... -DOUT=... [-DSTDCALL=ON -DKEEP=...] -P DelayImportLib.cmake
#
# Makes OUT, a delay-load import library of DLL, with the functions of the toolchain's own import
# library IMPORT_LIB: a program linked against it loads DLL at its first call of one of them
# instead of before its first line runs. STDCALL (32-bit x86): the names carry their argument
# size, `Name@8`, which the program's calls keep and the DLL's exports do not.
foreach(var NM DLLTOOL IMPORT_LIB DLL OUT)
  if(NOT ${var})
    message(FATAL_ERROR "DelayImportLib: ${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "DelayImportLib: ${NM} ${IMPORT_LIB} failed: ${errors}")
endif()

# Every function has its import address slot, `__imp_Name` (`__imp__Name@8` on 32-bit x86, whose
# C names begin with an underscore).
if(STDCALL)
  set(slot "__imp__")
else()
  set(slot "__imp_")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES " I ${slot}([A-Za-z0-9_@?$]+)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "DelayImportLib: no functions found in ${IMPORT_LIB}")
endif()
list(SORT names)
list(JOIN names "\n  " exports)
get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(base ${OUT} NAME_WE)
set(def ${dir}/${base}.def)
file(WRITE ${def} "LIBRARY ${DLL}\nEXPORTS\n  ${exports}\n")

set(kill "")
if(STDCALL)
  set(kill --kill-at)
endif()
file(REMOVE ${OUT})
# KEEP (32-bit x86): a linker script naming every function's stub. A call through `__imp__Name@8`
# alone (the headers' dllimport declarations) leaves the member's code unreferenced, and ld drops
# it; but that code is also the loader the function's address slot starts out pointing to, so the
# slot would hold 0 and the first call would jump there. Naming the stubs keeps that code.
if(KEEP)
  set(stubs "")
  foreach(name IN LISTS names)
    string(APPEND stubs "  \"_${name}\"\n")
  endforeach()
  file(WRITE ${KEEP} "EXTERN(\n${stubs})\n")
endif()
execute_process(COMMAND ${DLLTOOL} ${kill} --input-def ${def} --dllname ${DLL} --output-delaylib ${OUT}
  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "DelayImportLib: ${DLLTOOL} failed for ${DLL}: ${errors}")
endif()
