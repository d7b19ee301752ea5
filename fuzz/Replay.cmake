# The fuzz harnesses' checks replayed in the normal build on every input kept in fuzz/corpus/:
# the seeds and the inputs of past findings (files named finding-*). One test per harness,
# fuzz_corpus_<harness>; each program runs in a folder of its own, which is its host folder.
set(TINTRATE_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
set(TINTRATE_FUZZ_LIBRARY_HARNESSES facade_fuzzer user_illuminant_fuzzer customisation_fuzzer
  routine_fuzzer batch_fuzzer)
set(TINTRATE_FUZZ_CLI_HARNESSES cli_files_fuzzer cli_arguments_fuzzer)
foreach(harness ${TINTRATE_FUZZ_LIBRARY_HARNESSES} ${TINTRATE_FUZZ_CLI_HARNESSES})
  if(harness IN_LIST TINTRATE_FUZZ_CLI_HARNESSES AND NOT TARGET tintrate_cli_core)
    continue()
  endif()
  add_executable(replay_${harness} ${TINTRATE_FUZZ_DIR}/${harness}.cpp
    ${TINTRATE_FUZZ_DIR}/ReplayMain.cpp)
  target_include_directories(replay_${harness} PRIVATE ${TINTRATE_FUZZ_DIR} ${PROJECT_SOURCE_DIR}/tools)
  target_compile_options(replay_${harness} PRIVATE ${TINTRATE_WARNINGS})
  if(harness IN_LIST TINTRATE_FUZZ_CLI_HARNESSES)
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(replay_${harness} PRIVATE tintrate_cli_core nlohmann_json::nlohmann_json)
  else()
    target_link_libraries(replay_${harness} PRIVATE tintrate_obj)
  endif()
  set_target_properties(replay_${harness} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay/${harness})
  add_test(NAME fuzz_corpus_${harness}
           COMMAND replay_${harness} ${TINTRATE_FUZZ_DIR}/corpus/${harness})
endforeach()
