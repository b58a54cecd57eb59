# Runs one libFuzzer target for a bounded time over a scratch corpus seeded
# from the source tree.
file(MAKE_DIRECTORY ${CORPUS})
if(EXISTS ${SEEDS})
  file(GLOB seed_files ${SEEDS}/*)
  if(seed_files)
    file(COPY ${seed_files} DESTINATION ${CORPUS})
  endif()
endif()
execute_process(COMMAND ${EXE} -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=20
                        -print_final_stats=1 ${CORPUS}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz target failed with ${rc}")
endif()
