# The lossless host-name mapping against Qt's plain UTF-8 conversions of the same names.
add_executable(bench_hostnames ${CMAKE_CURRENT_SOURCE_DIR}/bench_hostnames.cpp)
target_link_libraries(bench_hostnames PRIVATE shell_internals)
