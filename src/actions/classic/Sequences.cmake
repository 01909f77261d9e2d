# Sorting and numbering: numbers, roman numerals and letter sequences placed in names or making lists,
# with the persistent counters of the processing options.
target_sources(corvantis_actions PRIVATE
  classic/AlphabeticalListBasedAction.cpp classic/AlphabeticalListBasedAction.h
  classic/ProducedListAction.h
  classic/RomanNumeralBasedAction.cpp classic/RomanNumeralBasedAction.h
  classic/SequencePlacementAction.h
  classic/SortBasedAction.cpp classic/SortBasedAction.h
  classic/SortNumberBasedAction.cpp classic/SortNumberBasedAction.h)
target_link_libraries(corvantis_actions PUBLIC corvantis_options)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(classic_sequence_tests
    SOURCES tests/ActionsTestSupport.h tests/SequenceActionsTest.cpp
    LIBRARIES corvantis_actions)
endif()
