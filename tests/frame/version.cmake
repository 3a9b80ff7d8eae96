# The version identity and range check, black-box against the shared library.
zoraku_add_test(frame_version_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_test.cpp LIBS zoraku)
# The trace entry names the library's version source relative to the source root, and no
# trace line carries the build's own directory.
target_compile_definitions(frame_version_test PRIVATE
  ZORAKU_TEST_VERSION_SOURCE="src/frame/version.cpp"
  ZORAKU_TEST_BUILD_ROOT="${PROJECT_SOURCE_DIR}")
