# The preview stages: source items and reading them into the store, sorting data and the selection,
# and computing the provisional names.
target_sources(corvantis_engine PRIVATE
  AddFileSortingDataStage.cpp AddFileSortingDataStage.h
  ComputeProvisionalNamesStage.cpp ComputeProvisionalNamesStage.h
  FilterManager.cpp FilterManager.h
  ReadItemsIntoDatabaseStage.cpp ReadItemsIntoDatabaseStage.h
  SourceItemManager.cpp SourceItemManager.h)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(engine_stages_tests
    SOURCES tests/StagesTestSupport.h tests/ReadItemsTest.cpp tests/SortingDataTest.cpp tests/ProvisionalNamesTest.cpp
    LIBRARIES corvantis_engine)
endif()
