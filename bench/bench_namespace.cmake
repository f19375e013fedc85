# The namespace's enumeration against a raw getdents64 loop over the same fixtures.
add_executable(bench_namespace ${CMAKE_CURRENT_SOURCE_DIR}/bench_namespace.cpp)
target_link_libraries(bench_namespace PRIVATE shell_internals)
