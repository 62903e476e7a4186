# Runs the instrumented engine on its bench and hands each object's profile
# to the library object of the same source file.
#   cmake -DENGINE=<tarvolin-train> -DFROM=<its object dir> -DTO=<tarvolin_lib's
#         object dir for src/> -DSTAMP=<file to touch> -P train.cmake
file(GLOB_RECURSE old "${FROM}/*.gcda")
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND "${ENGINE}" bench RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the training run of ${ENGINE} bench failed: ${status}")
endif()

file(GLOB stale "${TO}/*.gcda")
if(stale)
  file(REMOVE ${stale})
endif()
# Source names in src/ are unique, so the file name alone finds the target.
file(GLOB_RECURSE profiles "${FROM}/*.gcda")
if(NOT profiles)
  message(FATAL_ERROR "the training run wrote no profile under ${FROM}")
endif()
file(MAKE_DIRECTORY "${TO}")
foreach(profile IN LISTS profiles)
  get_filename_component(name "${profile}" NAME)
  file(COPY_FILE "${profile}" "${TO}/${name}")
endforeach()
file(TOUCH "${STAMP}")
