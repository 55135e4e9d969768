# Writes OUT, a C++ source that holds the sample quizzes QUIZZES (paths
# separated by '|', kept in that order) and the player's guide GUIDE byte for
# byte, for gridwit-quiz samples. Run as:
#   cmake -DOUT=... -DQUIZZES=... -DGUIDE=... -P embed_samples.cmake

# The bytes of `path` as C++ string literals, 32 bytes to a line.
function(literal_of path result)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "(................................................................)" "\\1\"\n    \"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  set(${result} "\"${hex}\"" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" quizzes "${QUIZZES}")
set(text "// Made by the build from the sample quizzes in data/ (embed_samples.cmake).\n")
string(APPEND text "#include \"bundled_samples.h\"\n\nnamespace quiztool {\nnamespace {\n\n")
set(entries "")
set(n 0)
foreach(quiz IN LISTS quizzes)
  literal_of("${quiz}" bytes)
  get_filename_component(name "${quiz}" NAME)
  string(APPEND text "const char kQuiz${n}[] =\n    ${bytes};\n\n")
  string(APPEND entries "      {\"${name}\", {kQuiz${n}, sizeof kQuiz${n} - 1}},\n")
  math(EXPR n "${n} + 1")
endforeach()
literal_of("${GUIDE}" bytes)
get_filename_component(guide_name "${GUIDE}" NAME)
string(APPEND text "const char kGuide[] =\n    ${bytes};\n\n}  // namespace\n\n")
string(APPEND text "const std::vector<BundledFile>& bundled_quizzes() {\n")
string(APPEND text "  static const std::vector<BundledFile> files = {\n${entries}  };\n  return files;\n}\n\n")
string(APPEND text "BundledFile bundled_guide() { return {\"${guide_name}\", {kGuide, sizeof kGuide - 1}}; }\n\n")
string(APPEND text "}  // namespace quiztool\n")
file(WRITE "${OUT}.new" "${text}")
file(RENAME "${OUT}.new" "${OUT}")
