# Run by CTest: no data module includes a window. A module's record dialog and filter are
# made by the window's own file (the documented factory), so a module source (*_DM.*,
# *_dm.*) includes no *_f.h header; the one exception is the shared progress window
# framework/Waiting_f.h, which includes no module.
#   cmake -D SRC=source-dir -P VlModuleIncludes.cmake
cmake_minimum_required(VERSION 3.20)
set(allowed "framework/Waiting_f.h")
set(found "")
foreach(layer platform core framework accounts flights stock maintenance tools apps)
  file(GLOB_RECURSE modules "${SRC}/${layer}/*_[Dd][Mm].cpp" "${SRC}/${layer}/*_[Dd][Mm].h")
  foreach(module IN LISTS modules)
    file(STRINGS "${module}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*_f\\.h[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
      if(NOT header IN_LIST allowed)
        file(RELATIVE_PATH name "${SRC}" "${module}")
        string(APPEND found "\n  ${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A data module includes a window header; define its factory in the window's file:${found}")
endif()
