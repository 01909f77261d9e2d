# Shows that the layer check catches an include from a layer above and names it, and passes the same
# include the other way round. Works in a scratch tree under WORK, never in the source tree.
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/engine/Engine.cpp" "#include \"core/Helper.h\"\n#include \"engine/Engine.h\"\n")
file(WRITE "${WORK}/src/core/Helper.cpp" "#include \"core/Helper.h\"\n#include <QString>\n")
file(WRITE "${WORK}/src/actions/ui/Panel.cpp" "#include \"engine/Engine.h\"\n")

function(run_check expect_failure)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${WORK}" "-DLAYERS=${LAYERS}" -P "${CHECKER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_failure AND status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with an upward include")
  elseif(NOT expect_failure AND NOT status EQUAL 0)
    message(FATAL_ERROR "the check refused a clean tree:\n${err}")
  endif()
  set(check_output "${err}" PARENT_SCOPE)
endfunction()

run_check(FALSE)

file(WRITE "${WORK}/src/core/tests/HelperTest.cpp" "#include \"store/FileMO.h\"\n")
file(WRITE "${WORK}/src/unlisted/Stray.cpp" "#include \"core/Helper.h\"\n")
file(WRITE "${WORK}/src/window/ui/Table.cpp" "#include \"window/MainController.h\"\n")
run_check(TRUE)
foreach(expected "src/core/tests/HelperTest.cpp: store/FileMO.h" "src/unlisted/Stray.cpp: its folder is not in"
                 "src/window/ui/Table.cpp: window/MainController.h")
  string(FIND "${check_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${check_output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
