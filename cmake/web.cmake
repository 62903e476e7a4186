# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly engine (emcmake cmake -S . -B build-web): tarvolin.js (the
# loader, which is also the page's Web Worker script and node's program),
# tarvolin.worker.js (the loader of each pthread) and tarvolin.wasm, from the
# same sources as the native engine but for the entry point, src/web_main.cpp.
# src/web_host.js, put before the loader, connects the command loop to the
# worker's messages or to node's standard input.

# Threads run on shared memory: every object needs the atomics, not only the
# ones that start threads.
target_compile_options(tarvolin_options INTERFACE -pthread)
target_link_options(tarvolin_options INTERFACE -pthread)

# Memory starts small and grows as the hash tables and the threads ask, up
# to a maximum that the browser reserves (shared memory never moves): the
# JavaScript side pays a check of its view on each access, the engine's own
# code nothing.
set(TARVOLIN_WEB_MEMORY_MB 64 CACHE STRING "Memory the WebAssembly engine starts with, MiB")
set(TARVOLIN_WEB_MAX_MEMORY_MB 1024 CACHE STRING "Most memory the WebAssembly engine can grow to, MiB")
# The largest Hash the web engine offers: half its most memory, so that the
# pawn caches, perft's table, the stacks, the input and the heap keep the
# other half.
math(EXPR TARVOLIN_WEB_HASH_MAX_MB "${TARVOLIN_WEB_MAX_MEMORY_MB} / 2")

add_executable(tarvolin src/web_main.cpp)
target_link_libraries(tarvolin PRIVATE tarvolin_lib)
target_compile_definitions(tarvolin PRIVATE TARVOLIN_WEB_HASH_MAX_MB=${TARVOLIN_WEB_HASH_MAX_MB}
  TARVOLIN_WEB_MAX_MEMORY_MB=${TARVOLIN_WEB_MAX_MEMORY_MB})
target_link_options(tarvolin PRIVATE
  $<$<CONFIG:Release>:-O3>
  # The command loop runs on a pthread, so that the module's own thread stays
  # free to pass messages in and to print: pthreads' output goes through it.
  -sPROXY_TO_PTHREAD=1
  # The threads made up front, since the browser starts a worker only between
  # tasks: main's, the input reader's, a search's timer and one helper. More
  # helpers' workers are made when Threads asks for them (the module's own
  # thread is free to make them), without a warning each.
  -sPTHREAD_POOL_SIZE=4
  -sPTHREAD_POOL_SIZE_STRICT=0
  -sINITIAL_MEMORY=${TARVOLIN_WEB_MEMORY_MB}MB
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=${TARVOLIN_WEB_MAX_MEMORY_MB}MB
  # Said once here: the growth check costs the JavaScript side only.
  -Wno-pthreads-mem-growth
  # Under node the process ends when main returns (after bench, perft, quit).
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=_main,_malloc,_web_post_line,_web_drop_line,_web_line_limit,_web_input_end
  --pre-js ${PROJECT_SOURCE_DIR}/src/web_host.js)
set_property(TARGET tarvolin APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/web_host.js)

# Emscripten's JavaScript optimizer needs acorn, which Debian installs for its
# own node only (/usr/share/nodejs); another node finds it through NODE_PATH.
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET tarvolin PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
endif()
