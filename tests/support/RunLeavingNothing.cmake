# Runs the tests of EXECUTABLE that FILTER selects with an empty temporary folder of their own (FOLDER)
# and no runtime folder, and fails when they fail or leave anything in that folder.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_RUNTIME_DIR "TMPDIR=${FOLDER}" QT_QPA_PLATFORM=offscreen
          "${EXECUTABLE}" "--gtest_filter=${FILTER}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
file(REMOVE_RECURSE "${FOLDER}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} failed (${result}):\n${output}")
endif()
if(left)
  message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()
