# The shell's file operations against cp and cp -r on the same data.
add_executable(bench_fileops ${CMAKE_CURRENT_SOURCE_DIR}/bench_fileops.cpp)
target_link_libraries(bench_fileops PRIVATE shell)
