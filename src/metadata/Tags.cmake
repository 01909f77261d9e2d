# Start-up of the extraction's tag lists, the metadata writer, and the tag library: the tags a
# pattern such as "<ImageWidth>x<ImageHeight>" names and their resolution for one file record. The
# library reads file records, so it is a target of its own above the store.
target_sources(corvantis_metadata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExifWriteManager.cpp ${CMAKE_CURRENT_LIST_DIR}/ExifWriteManager.h
  ${CMAKE_CURRENT_LIST_DIR}/MetadataStartup.cpp ${CMAKE_CURRENT_LIST_DIR}/MetadataStartup.h)

add_library(corvantis_tags STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardContentsAtLaunchHelper.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipboardContentsAtLaunchHelper.h
  ${CMAKE_CURRENT_LIST_DIR}/TagItem.h
  ${CMAKE_CURRENT_LIST_DIR}/TagLibraryHelper.cpp ${CMAKE_CURRENT_LIST_DIR}/TagLibraryHelper.h
  ${CMAKE_CURRENT_LIST_DIR}/TagTable.cpp)
target_link_libraries(corvantis_tags PUBLIC corvantis_settings corvantis_store corvantis_metadata
  corvantis_engine_core corvantis_platform Qt6::Core PRIVATE PkgConfig::ICU)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(metadata_tags_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/ExifWriteManagerTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/TagLibraryTest.cpp
    LIBRARIES corvantis_tags)
endif()
