// The small result of the kit's lower layers: an error number (kit_errors.h)
// and detail lines. Only the kit's edge turns a failed Status into a report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xbase/kit_errors.h"

namespace xbase {

class Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status error(int number, std::vector<std::string> details) {
    Status s;
    s.number_ = number;
    s.details_ = std::move(details);
    return s;
  }
  static Status error(int number, std::string path, std::string why) {
    std::vector<std::string> d;
    if (!path.empty()) d.push_back(std::move(path));
    if (!why.empty()) d.push_back(std::move(why));
    return error(number, std::move(d));
  }

  bool is_ok() const { return number_ == kErrorNone; }
  int number() const { return number_; }
  const std::vector<std::string>& details() const { return details_; }
  Status& add_detail(std::string line) {
    details_.push_back(std::move(line));
    return *this;
  }

 private:
  int number_ = kErrorNone;
  std::vector<std::string> details_;
};

}  // namespace xbase
