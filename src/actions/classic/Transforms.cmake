# Character and number transforms, moving text, folder names and path components, truncation and
# file-system name conversions.
target_sources(corvantis_actions PRIVATE
  classic/AddFolderNameAction.cpp classic/AddFolderNameAction.h
  classic/AddPathComponentsAction.cpp classic/AddPathComponentsAction.h
  classic/ChangeNumbersAction.cpp classic/ChangeNumbersAction.h
  classic/CompletelyReplaceAction.cpp classic/CompletelyReplaceAction.h
  classic/ContentBasedAction.cpp classic/ContentBasedAction.h
  classic/ContentStrategy.cpp classic/ContentStrategy.h
  classic/ConvertToMacOS9Action.cpp classic/ConvertToMacOS9Action.h
  classic/ConvertToNTFSAction.cpp classic/ConvertToNTFSAction.h
  classic/ExpandCamelCaseAction.cpp classic/ExpandCamelCaseAction.h
  classic/FoldStringAction.cpp classic/FoldStringAction.h
  classic/KeepOnlySpecificCharactersAction.cpp classic/KeepOnlySpecificCharactersAction.h
  classic/MoveTextAction.cpp classic/MoveTextAction.h
  classic/NumberTokenizer.cpp classic/NumberTokenizer.h
  classic/TruncateAction.cpp classic/TruncateAction.h
  classic/TruncateToDOSAction.cpp classic/TruncateToDOSAction.h)

if(CORVANTIS_BUILD_TESTS)
  corvantis_add_test(classic_transform_tests
    SOURCES tests/ActionsTestSupport.h tests/ClassicTransformTestSupport.h tests/FolderNameActionsTest.cpp
            tests/MoveTextActionsTest.cpp tests/TransformActionsTest.cpp tests/TruncationActionsTest.cpp
    LIBRARIES corvantis_actions)
endif()
