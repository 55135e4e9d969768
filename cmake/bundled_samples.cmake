# The sample quizzes (every data/*.quiz) and the player's guide, built into
# a library as character arrays: each file becomes an array, and a list made
# here names them (bundled_samples.h declares it).
# gridwit_bundle_samples(target)
function(gridwit_bundle_samples target)
  file(GLOB sample_quizzes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.quiz)
  list(SORT sample_quizzes)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/bundled_samples)
  set(bundled_sources)
  set(bundled_arrays)
  set(bundled_entries)
  set(inputs)
  set(symbols)
  set(n 0)
  foreach(quiz IN LISTS sample_quizzes)
    get_filename_component(name ${quiz} NAME)
    list(APPEND inputs ${quiz})
    list(APPEND symbols gridwit_sample_quiz_${n})
    string(APPEND bundled_entries "      {\"${name}\", gridwit_sample_quiz_${n}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  list(APPEND inputs ${PROJECT_SOURCE_DIR}/data/GW.DOC)
  list(APPEND symbols gridwit_sample_guide)
  foreach(input symbol IN ZIP_LISTS inputs symbols)
    set(output ${out_dir}/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${symbol}
              -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
      VERBATIM)
    list(APPEND bundled_sources ${output})
    string(APPEND bundled_arrays "extern const char ${symbol}[];\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out_dir}/bundled_samples_list.cpp CONTENT [[
// Written by the build: the sample files built into the program.
#include "quizrules/bundled_samples.h"

@bundled_arrays@
namespace quizrules {

const std::vector<BundledFile>& bundled_quizzes() {
  static const std::vector<BundledFile> files = {
@bundled_entries@  };
  return files;
}

BundledFile bundled_guide() { return {"GW.DOC", gridwit_sample_guide}; }

}  // namespace quizrules
]] @ONLY)
  list(APPEND bundled_sources ${out_dir}/bundled_samples_list.cpp)
  target_sources(${target} PRIVATE ${bundled_sources})
endfunction()
