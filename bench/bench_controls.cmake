# The shell controls' benchmark: the file list box, the shell list view and the tree against
# raw directory reads of the same fixtures, and their memory against a bare list view.
add_executable(bench_controls ${CMAKE_CURRENT_SOURCE_DIR}/bench_controls.cpp)
target_link_libraries(bench_controls PRIVATE controls_internals shell_internals)
target_include_directories(bench_controls PRIVATE ${PROJECT_SOURCE_DIR}/tests/controls)
