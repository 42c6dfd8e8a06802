# The capture-reader fuzzer: the reader alone under libFuzzer, built by clang
# in a build of its own (scripts/fuzz-captures.sh), seeded from
# fuzz/capture_corpus. The main build runs a bounded session as a test.
if(VEXTO_FUZZER)
  add_executable(capture_reader_fuzzer ${CMAKE_CURRENT_LIST_DIR}/capture_reader_fuzzer.cpp
                 ${PROJECT_SOURCE_DIR}/replay/inputs/capture_reader.cpp ${PROJECT_SOURCE_DIR}/replay/inputs/printable_text.cpp
                 ${PROJECT_SOURCE_DIR}/replay/inputs/input_file.cpp)
  target_include_directories(capture_reader_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(capture_reader_fuzzer PRIVATE -fsanitize=fuzzer)
  # --write-capture over what the reader accepts: what it writes reads back.
  add_executable(capture_trim_fuzzer ${CMAKE_CURRENT_LIST_DIR}/capture_trim_fuzzer.cpp
                 ${PROJECT_SOURCE_DIR}/replay/inputs/capture_reader.cpp ${PROJECT_SOURCE_DIR}/replay/inputs/printable_text.cpp
                 ${PROJECT_SOURCE_DIR}/replay/inputs/input_file.cpp ${PROJECT_SOURCE_DIR}/replay/outputs/capture_trim.cpp
                 ${PROJECT_SOURCE_DIR}/files/output_file.cpp)
  target_include_directories(capture_trim_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(capture_trim_fuzzer PRIVATE -fsanitize=fuzzer)
elseif(VEXTO_BUILD_TESTS)
  add_test(NAME fuzz_capture_reader
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-captures.sh 30 ${CMAKE_BINARY_DIR}/fuzz-captures-build)
  set_tests_properties(fuzz_capture_reader PROPERTIES LABELS fuzz TIMEOUT 600)
endif()
