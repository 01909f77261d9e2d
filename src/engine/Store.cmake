# corvantis_store: the object store on SQLite, its entities and the file record.
add_library(corvantis_store STATIC
  EngineControl.h
  FileDateValues.cpp FileDateValues.h
  FileMetadataSource.cpp FileMetadataSource.h
  FileMO.cpp FileMO.h
  FileMOMetadata.cpp
  ManagedObject.cpp ManagedObject.h
  MetadataCacheFileSource.cpp MetadataCacheFileSource.h
  Node.cpp Node.h
  ObjectStore.cpp ObjectStore.h
  Predicate.cpp Predicate.h
  ProcessingError.h
  RecordBatches.h
  ServiceSlot.h
  ShootingDateStandIn.cpp ShootingDateStandIn.h
  SourceItem.h
  StageFlagCounter.cpp StageFlagCounter.h
  StoreConnection.cpp StoreConnection.h
  StoreContext.cpp StoreContext.h
  StoreSchema.cpp StoreSchema.h
  StoreStack.cpp StoreStack.h)
target_link_libraries(corvantis_store PUBLIC corvantis_engine_core corvantis_metadata Qt6::Core
  PRIVATE PkgConfig::SQLITE3 PkgConfig::ICU)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(store_tests
    SOURCES tests/StoreTestSupport.h tests/StoreContextTest.cpp tests/StoreStackTest.cpp tests/StoreStampTest.cpp
      tests/FileMOTest.cpp tests/FileMODateValuesTest.cpp tests/FileMOMetadataTest.cpp
    LIBRARIES corvantis_store)
endif()
