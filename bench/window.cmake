# The window benchmark, brelix_window_bench: Encript and Decript through the boxes of Form1 on
# Qt's offscreen platform, beside the engine alone. Included from bench/CMakeLists.txt.
if(TARGET brelix_ui)
  find_package(benchmark REQUIRED)
  add_executable(brelix_window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
  target_link_libraries(brelix_window_bench PRIVATE brelix_ui benchmark::benchmark)
  brelix_warnings(brelix_window_bench)
endif()
