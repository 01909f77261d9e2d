# Name conflicts, side-car pairing, the file list and the step after the renames.
target_sources(corvantis_engine PRIVATE
  ClearSlaveFlagStage.cpp ClearSlaveFlagStage.h
  CopyNewNamesToSlavedFiles.cpp CopyNewNamesToSlavedFiles.h
  IncrementAutoIncrementCounterProcessingStage.cpp IncrementAutoIncrementCounterProcessingStage.h
  PrepareSlavingStage.cpp PrepareSlavingStage.h
  ResolveFileNameConflictsStage.cpp ResolveFileNameConflictsStage.h
  SaveAsFileListStage.cpp SaveAsFileListStage.h
  SideCarPairing.cpp SideCarPairing.h)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(engine_conflicts_tests
    SOURCES tests/ConflictsTestSupport.h tests/ResolveFileNameConflictsTest.cpp tests/SideCarPairingTest.cpp
            tests/SaveAsFileListTest.cpp tests/ErrorReportManagerTest.cpp
    LIBRARIES corvantis_engine)
endif()
