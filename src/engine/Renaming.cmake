# Renaming on disk: the order of the renames and the renames themselves.
target_sources(corvantis_engine PRIVATE
  ItemRenamer.cpp ItemRenamer.h
  PerformRenameStage.cpp PerformRenameStage.h
  PrepareForRenamingStage.cpp PrepareForRenamingStage.h)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(engine_renaming_tests
    SOURCES tests/RenameTestSupport.h tests/ItemRenamerTest.cpp tests/RenamingStagesTest.cpp
    LIBRARIES corvantis_engine)
endif()
