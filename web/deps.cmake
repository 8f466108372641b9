# The libraries the engine links, built for WebAssembly from the pinned sources
# in third_party/ and from emscripten's own OpenAL, WebGL and html5 libraries.
# The targets carry the names the desktop build finds with find_package, so the
# engine's link lines stay the same.
enable_language(C)
set(RF_THIRD ${CMAKE_SOURCE_DIR}/third_party)

# SDL: the core and its emscripten backends only.
set(sdl ${RF_THIRD}/SDL2/src)
file(GLOB sdl_srcs CONFIGURE_DEPENDS
  ${sdl}/*.c ${sdl}/atomic/*.c ${sdl}/audio/*.c ${sdl}/audio/emscripten/*.c ${sdl}/audio/dummy/*.c
  ${sdl}/audio/disk/*.c ${sdl}/cpuinfo/*.c ${sdl}/dynapi/*.c ${sdl}/events/*.c ${sdl}/file/*.c
  ${sdl}/filesystem/emscripten/*.c ${sdl}/haptic/*.c ${sdl}/haptic/dummy/*.c ${sdl}/joystick/*.c
  ${sdl}/joystick/emscripten/*.c ${sdl}/joystick/virtual/*.c ${sdl}/libm/*.c ${sdl}/loadso/dlopen/*.c
  ${sdl}/locale/*.c ${sdl}/locale/emscripten/*.c ${sdl}/misc/*.c ${sdl}/misc/emscripten/*.c
  ${sdl}/power/*.c ${sdl}/power/emscripten/*.c ${sdl}/render/*.c ${sdl}/render/software/*.c
  ${sdl}/render/opengles2/*.c ${sdl}/sensor/*.c ${sdl}/sensor/dummy/*.c ${sdl}/stdlib/*.c
  ${sdl}/thread/*.c ${sdl}/thread/pthread/*.c ${sdl}/timer/*.c ${sdl}/timer/unix/*.c
  ${sdl}/video/*.c ${sdl}/video/emscripten/*.c ${sdl}/video/yuv2rgb/*.c)
add_library(rf_sdl2 STATIC ${sdl_srcs})
target_include_directories(rf_sdl2 SYSTEM PUBLIC ${RF_THIRD}/SDL2/include PRIVATE ${sdl})
target_compile_options(rf_sdl2 PRIVATE -w)
add_library(SDL2::SDL2 ALIAS rf_sdl2)

# Text on stb_truetype behind the few SDL_ttf calls the engine makes.
add_library(rf_sdl2_ttf STATIC ${CMAKE_SOURCE_DIR}/web/platform/ttf_stb.cpp)
target_include_directories(rf_sdl2_ttf PUBLIC ${CMAKE_SOURCE_DIR}/web/include)
# Its own warnings are not ours to mend.
target_include_directories(rf_sdl2_ttf SYSTEM PRIVATE ${RF_THIRD}/stb)
target_link_libraries(rf_sdl2_ttf PUBLIC rf_sdl2)
add_library(SDL2_ttf::SDL2_ttf ALIAS rf_sdl2_ttf)
add_library(rf_sdl2_image INTERFACE)
target_include_directories(rf_sdl2_image INTERFACE ${CMAKE_SOURCE_DIR}/web/include)
add_library(SDL2_image::SDL2_image ALIAS rf_sdl2_image)

# The desktop's libraries that have no build for the page here, each with a
# small stand-in: PNG data stored uncompressed by web/platform/png_stored.cpp (swapped in
# by web/CMakeLists.txt) and ICU's two character calls in web/include/unicode.
# FFmpeg and libcurl are only in the desktop's modules, which the page does not
# build (the promotion clip shows its still, reports stay in the local store;
# both behind __EMSCRIPTEN__ in their files).
foreach(stand_in ZLIB::ZLIB ICU::uc)
  string(MAKE_C_IDENTIFIER "rf_${stand_in}" stand_in_target)
  add_library(${stand_in_target} INTERFACE)
  add_library(${stand_in} ALIAS ${stand_in_target})
endforeach()
target_include_directories(rf_ICU__uc INTERFACE ${CMAKE_SOURCE_DIR}/web/include)

# Box2D: the collision and common modules.
file(GLOB box2d_srcs CONFIGURE_DEPENDS ${RF_THIRD}/box2d/src/collision/*.cpp ${RF_THIRD}/box2d/src/common/*.cpp)
add_library(rf_box2d STATIC ${box2d_srcs})
target_include_directories(rf_box2d SYSTEM PUBLIC ${RF_THIRD}/box2d/include)
target_compile_options(rf_box2d PRIVATE -w)
add_library(box2d::box2d ALIAS rf_box2d)

# SQLite's amalgamation, unpacked by scripts/web from its pinned package.
set(RINGFALL_SQLITE_DIR "" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
if(NOT EXISTS "${RINGFALL_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "RINGFALL_SQLITE_DIR must hold sqlite3.c (scripts/web unpacks it)")
endif()
add_library(rf_sqlite3 STATIC ${RINGFALL_SQLITE_DIR}/sqlite3.c)
target_include_directories(rf_sqlite3 SYSTEM PUBLIC ${RINGFALL_SQLITE_DIR})
target_compile_options(rf_sqlite3 PRIVATE -w)
# Thread-safe: the analytics store writes from a thread of its own.
target_compile_definitions(rf_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_OMIT_DEPRECATED SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_SHARED_CACHE
  SQLITE_OMIT_WAL)  # no shared memory in the page; a plain journal keeps the file whole
add_library(SQLite::SQLite3 ALIAS rf_sqlite3)

add_library(rf_openal INTERFACE)
target_include_directories(rf_openal INTERFACE ${CMAKE_SOURCE_DIR}/web/include)
target_link_options(rf_openal INTERFACE -lopenal)
add_library(PkgConfig::OPENAL ALIAS rf_openal)

# Threads are the browser's workers: -pthread is on for every file of the page.
add_library(rf_threads INTERFACE)
add_library(Threads::Threads ALIAS rf_threads)

# tweeny is header-only: its Debian headers, seen through a folder of their own
# so the rest of /usr/include stays out of the page's build.
set(rf_tweeny_dir ${CMAKE_BINARY_DIR}/deps/tweeny-include)
if(NOT EXISTS ${rf_tweeny_dir}/tweeny)
  file(MAKE_DIRECTORY ${rf_tweeny_dir})
  file(CREATE_LINK /usr/include/tweeny ${rf_tweeny_dir}/tweeny SYMBOLIC)
endif()
include_directories(SYSTEM ${rf_tweeny_dir})

# What this emscripten's C++ library lacks, for every C++ file.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include;${CMAKE_SOURCE_DIR}/web/include/ringfall_web_compat.h>")
