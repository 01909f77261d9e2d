# corvantis_engine: the rename engine, its pipelines and stages, and the host interface the shell and
# the command line implement.
add_library(corvantis_engine STATIC
  CleanUpFilesStage.cpp CleanUpFilesStage.h
  CleanUpProcessingErrorsStage.cpp CleanUpProcessingErrorsStage.h
  CleanUpStage.cpp CleanUpStage.h
  EngineHost.h
  EngineSnapshot.cpp EngineSnapshot.h
  ErrorReportManager.cpp ErrorReportManager.h
  GlobalSettings.cpp GlobalSettings.h
  HeadlessEngineHost.cpp HeadlessEngineHost.h
  ProcessingPipeline.cpp ProcessingPipeline.h
  ProcessingStage.cpp ProcessingStage.h
  ProgressInfo.cpp ProgressInfo.h
  RenameEngine.cpp RenameEngine.h
  RenameEngineUtilities.cpp RenameEngineUtilities.h)
target_link_libraries(corvantis_engine PUBLIC corvantis_actions corvantis_options corvantis_store corvantis_metadata
  corvantis_engine_core corvantis_commons Qt6::Core)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(engine_tests
    SOURCES tests/EngineTestSupport.h tests/CleanUpStagesTest.cpp tests/EngineHostTest.cpp
            tests/ProcessingPipelineTest.cpp tests/ProgressInfoTest.cpp tests/RenameEngineTest.cpp
    LIBRARIES corvantis_engine)
endif()
