# Replacing and removing text, and names from a list file.
target_sources(corvantis_actions PRIVATE
  classic/ListFileReader.cpp classic/ListFileReader.h
  classic/RemoveAtFrontAction.cpp classic/RemoveAtFrontAction.h
  classic/RemoveCharactersAction.cpp classic/RemoveCharactersAction.h
  classic/RemoveFromEndAction.cpp classic/RemoveFromEndAction.h
  classic/RemoveNumbersAction.cpp classic/RemoveNumbersAction.h
  classic/RemoveTextAction.cpp classic/RemoveTextAction.h
  classic/RemoveTextAtEndAction.cpp classic/RemoveTextAtEndAction.h
  classic/RemoveTextAtFrontAction.cpp classic/RemoveTextAtFrontAction.h
  classic/RemoveTrailingSpacesAction.cpp classic/RemoveTrailingSpacesAction.h
  classic/RemoveVowelsAction.cpp classic/RemoveVowelsAction.h
  classic/RenameFromListAction.cpp classic/RenameFromListAction.h
  classic/RenameListLoader.cpp classic/RenameListLoader.h
  classic/ReplaceAtEndAction.cpp classic/ReplaceAtEndAction.h
  classic/ReplaceAtFrontAction.cpp classic/ReplaceAtFrontAction.h
  classic/ReplaceCharactersAction.cpp classic/ReplaceCharactersAction.h
  classic/ReplaceTextAction.cpp classic/ReplaceTextAction.h
  classic/TabDelimitedFileListLoader.cpp classic/TabDelimitedFileListLoader.h)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(classic_text_tests
    SOURCES tests/ActionsTestSupport.h tests/ReplaceRemoveActionsTest.cpp tests/RenameFromListActionTest.cpp
    LIBRARIES corvantis_actions)
endif()
