// The table kit's error window: a full-screen pop-up with the kit's error
// number, its text and details, shown until a key is pressed.
#pragma once

#include <functional>

#include "platform/screen/window_kit.h"
#include "xbase/reporter.h"

namespace frame {

class KitErrorWindow : public xbase::Reporter {
 public:
  // Run after a memory error has been shown; it ends the program with
  // status 1 (the default handler calls std::exit(1)).
  using FatalHandler = std::function<void()>;

  KitErrorWindow(screen::WindowKit& wk, FatalHandler on_fatal = {});

  void report(const xbase::KitError& error) override;
  void report_fatal(const xbase::KitError& error) override;

  int reports() const { return reports_; }

 private:
  void show(const xbase::KitError& error);

  screen::WindowKit& wk_;
  FatalHandler on_fatal_;
  int reports_ = 0;
};

}  // namespace frame
