# rf_library(NAME DIR [LIBS...]): a static library from every .cpp in DIR.
function(rf_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# rf_tests(NAME DIR [LIBS...]): one GoogleTest executable from every .cpp in DIR.
function(rf_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE RINGFALL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RINGFALL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET rf_modules)
    add_dependencies(${name} rf_modules)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# rf_module(NAME FILE SOURCE LIBS...): a shared module FILE that the program
# loads on first use from its own folder (engine/core/module.h). It is built
# into app/ beside the game and copied beside the tests, the benchmarks and
# the tools; every program that may load it depends on the target
# `rf_modules`, so building any of them builds the modules too.
function(rf_module name file source)
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(dir tests bench .)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${dir}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${dir}/)
  endforeach()
  if(NOT TARGET rf_modules)
    add_custom_target(rf_modules)
  endif()
  add_dependencies(rf_modules ${name})
endfunction()
