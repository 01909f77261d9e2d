# Date texts of metadata, broadcast-wave timecode, and the reader of the desktop's own file metadata.
target_sources(corvantis_metadata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BWFTimecode.cpp ${CMAKE_CURRENT_LIST_DIR}/BWFTimecode.h
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeOriginalParser.cpp ${CMAKE_CURRENT_LIST_DIR}/DateTimeOriginalParser.h
  ${CMAKE_CURRENT_LIST_DIR}/SpotlightHelper.cpp ${CMAKE_CURRENT_LIST_DIR}/SpotlightHelper.h)
target_link_libraries(corvantis_metadata PRIVATE PkgConfig::ICU)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(metadata_dates_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/BWFTimecodeTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/DateTimeOriginalParserTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SpotlightHelperTest.cpp
    LIBRARIES corvantis_metadata)
endif()
