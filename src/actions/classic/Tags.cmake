# Actions that name files from metadata: image dimensions, the older date actions, tag patterns and
# music tags.
target_sources(corvantis_actions PRIVATE
  classic/DimensionsAction.cpp classic/DimensionsAction.h
  classic/MP3Action.cpp classic/MP3Action.h
  classic/RenameToDateAction.cpp classic/RenameToDateAction.h
  classic/TagBasedAction.cpp classic/TagBasedAction.h
  classic/TagContentBasedAction.cpp classic/TagContentBasedAction.h
  classic/TextPlacement.cpp classic/TextPlacement.h)
target_link_libraries(corvantis_actions PUBLIC corvantis_tags)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(classic_tag_tests
    SOURCES tests/ActionsTestSupport.h tests/MetadataActionsTest.cpp
    LIBRARIES corvantis_actions)
endif()
