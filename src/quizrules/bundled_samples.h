// The sample quizzes' sources and the player's guide, built into the tool
// from data/, so that `gridwit-quiz samples` needs no installed file.
#pragma once

#include <string_view>
#include <vector>

namespace quizrules {

struct BundledFile {
  std::string_view name;   // the file name in data/, such as "capitals.quiz"
  std::string_view bytes;  // its contents, byte for byte (text, without a zero byte)
};

// The quiz sources, in file name order.
const std::vector<BundledFile>& bundled_quizzes();
// GW.DOC, the player's guide.
BundledFile bundled_guide();

}  // namespace quizrules
