cmake_policy(SET CMP0057 NEW)
# Fails when a model source file includes a QtGui or QtWidgets header. Model files are every file under
# ROOT/src except those in src/app/ and src/window/, in src/toolkit/ outside src/toolkit/commons/, and in
# any ui/ folder.
# Usage: cmake -DROOT=<tree> -DQT_HEADER_DIRS=<dir;dir> -P CheckQtBoundary.cmake
if(NOT ROOT OR NOT QT_HEADER_DIRS)
  message(FATAL_ERROR "ROOT and QT_HEADER_DIRS are required")
endif()

# Every header name the two modules provide (QWidget, QPainter, qpainter.h, ...). The folders come
# separated by "|", which survives being passed through command lines.
string(REPLACE "|" ";" QT_HEADER_DIRS "${QT_HEADER_DIRS}")
set(forbidden "QtGui" "QtWidgets")
foreach(dir IN LISTS QT_HEADER_DIRS)
  file(GLOB names RELATIVE "${dir}" "${dir}/*")
  list(APPEND forbidden ${names})
endforeach()
list(REMOVE_DUPLICATES forbidden)

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.hpp" "${ROOT}/src/*.cpp")
set(violations "")
foreach(source IN LISTS sources)
  if(source MATCHES "^src/app/" OR source MATCHES "^src/window/" OR source MATCHES "/ui/"
     OR (source MATCHES "^src/toolkit/" AND NOT source MATCHES "^src/toolkit/commons/"))
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" module "${header}")
    get_filename_component(name "${header}" NAME)
    if(module STREQUAL "QtGui" OR module STREQUAL "QtWidgets")
      list(APPEND violations "${source}: ${header}")
    elseif(NOT header MATCHES "/" AND name IN_LIST forbidden)
      list(APPEND violations "${source}: ${header}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Model code must use QtCore only; these files include QtGui or QtWidgets headers:\n  ${text}")
endif()
message(STATUS "Qt module boundary holds for ${ROOT}")
