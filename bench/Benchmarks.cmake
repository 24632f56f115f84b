# Benchmarks: built with everything, run by hand with bench/run, never by ctest.
file(GLOB _bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src ${_bench_srcs})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE vevore_all_simulated)
  vevore_warnings(${name})
endforeach()
