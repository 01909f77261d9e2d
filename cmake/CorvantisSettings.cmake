# The shared build settings: every target of the project links corvantis_settings.
add_library(corvantis_settings INTERFACE)
target_compile_features(corvantis_settings INTERFACE cxx_std_20)
target_compile_options(corvantis_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
  $<$<BOOL:${CORVANTIS_WARNINGS_AS_ERRORS}>:-Werror>
  # A unity file is the main file of its unit, so GCC no longer sees the anonymous namespaces of the
  # sources it includes as the main file's own.
  $<$<BOOL:${CMAKE_UNITY_BUILD}>:-Wno-subobject-linkage>)
target_compile_definitions(corvantis_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS)
target_include_directories(corvantis_settings INTERFACE "${PROJECT_SOURCE_DIR}/src")

# corvantis_add_test(<name> SOURCES ... LIBRARIES ...): one GoogleTest executable run by ctest.
# corvantis_add_widget_test takes the same arguments and runs its tests in a QApplication.
function(corvantis_add_test name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WIDGETS)
    set(main corvantis_widget_test_main)
  else()
    set(main corvantis_test_main)
  endif()
  target_link_libraries(${name} PRIVATE corvantis_settings ${main} corvantis_test_support ${ARG_LIBRARIES}
    GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANTIS_RESOURCES=${PROJECT_SOURCE_DIR}/resources")
endfunction()

function(corvantis_add_widget_test name)
  corvantis_add_test(${name} WIDGETS ${ARGN})
endfunction()
