# Start-up of the extraction's tag lists, the metadata writer, and the tag library: the tags a
# pattern such as "<ImageWidth>x<ImageHeight>" names and their resolution for one file record. The
# library reads file records, so it is a target of its own above the store.
target_sources(corvantis_metadata PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MetadataStartup.cpp ${CMAKE_CURRENT_LIST_DIR}/MetadataStartup.h)
