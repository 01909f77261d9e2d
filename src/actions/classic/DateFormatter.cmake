# The custom date formatter that the date actions share.
add_library(corvantis_dateformatter STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CVTSCustomDateFormatter.cpp ${CMAKE_CURRENT_LIST_DIR}/CVTSCustomDateFormatter.h)
target_link_libraries(corvantis_dateformatter
  PUBLIC corvantis_settings corvantis_engine_core Qt6::Core
  PRIVATE PkgConfig::ICU)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(dateformatter_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/CVTSCustomDateFormatterTest.cpp
    LIBRARIES corvantis_dateformatter)
endif()
