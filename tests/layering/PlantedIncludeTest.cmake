# Shows that the boundary check catches a planted widget include in model code, and lets the same
# include pass where widgets belong. Works in a scratch tree under WORK, never in the source tree.
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/app/Window.cpp" "#include <QWidget>\n")
file(WRITE "${WORK}/src/actions/ui/ParameterView.cpp" "#include <QtWidgets/QLineEdit>\n")
file(WRITE "${WORK}/src/toolkit/Brick.cpp" "#include <QPainter>\n")
file(WRITE "${WORK}/src/toolkit/stylekit/Kit.cpp" "#include <QPainter>\n")
file(WRITE "${WORK}/src/engine/Clean.cpp" "#include <QString>\n#include \"engine/QWidgetFree.h\"\n")

function(run_check expect_failure)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${WORK}" "-DQT_HEADER_DIRS=${QT_HEADER_DIRS}"
                          -P "${CHECKER}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_failure AND status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with a planted include")
  elseif(NOT expect_failure AND NOT status EQUAL 0)
    message(FATAL_ERROR "the check refused a clean tree:\n${err}")
  endif()
  set(check_output "${err}" PARENT_SCOPE)
endfunction()

run_check(FALSE)

file(WRITE "${WORK}/src/engine/Bad.cpp" "#include <QString>\n#  include <QPixmap>\n")
file(WRITE "${WORK}/src/toolkit/commons/Worse.h" "#include <QtGui/QColor>\n")
run_check(TRUE)
foreach(expected "src/engine/Bad.cpp: QPixmap" "src/toolkit/commons/Worse.h: QtGui/QColor")
  string(FIND "${check_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${check_output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
