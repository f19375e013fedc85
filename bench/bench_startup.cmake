# bench_startup: the bench's start-up on an X server of its own against baseline_startup,
# a bare Qt program doing the same. It watches the screen over xcb.
if(TARGET shellbench)
  find_path(SHELLBENCH_XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
  find_library(SHELLBENCH_XCB_LIBRARY xcb REQUIRED)
  add_executable(baseline_startup ${CMAKE_CURRENT_SOURCE_DIR}/baseline_startup.cpp)
  target_link_libraries(baseline_startup PRIVATE Qt6::Widgets)
  add_executable(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp)
  target_include_directories(bench_startup PRIVATE ${SHELLBENCH_XCB_INCLUDE_DIR})
  target_link_libraries(bench_startup PRIVATE Qt6::Core ${SHELLBENCH_XCB_LIBRARY})
  # It runs the two programs from its own folder.
  add_dependencies(bench_startup shellbench baseline_startup)
endif()
