/*
 * Collects a sheet's bytes in memory and passes them on in one call when the job is finished,
 * asking afresh at each status check and finish whether the page is still there.
 */
#include "web/game/web_printer.h"

namespace printer {

namespace {

class WebPrinter : public Printer {
 public:
  WebPrinter(std::function<void(std::string_view)> send_sheet, std::function<bool()> page_there)
      : send_sheet_(std::move(send_sheet)), page_there_(std::move(page_there)) {}

  uint8_t status() override { return page_there_() ? kPrinterReady : kPrinterNotReady; }
  void put(uint8_t byte) override { sheet_ += static_cast<char>(byte); }
  bool finish(std::string& error) override {
    // The buffer is emptied before the page is checked, so a sheet that fails is dropped and its
    // bytes don't end up at the head of the next one.
    std::string sheet;
    sheet.swap(sheet_);
    if (!page_there_()) {
      error = "The page that would save the study sheet has gone.";
      return false;
    }
    send_sheet_(sheet);
    return true;
  }

 private:
  std::function<void(std::string_view)> send_sheet_;
  std::function<bool()> page_there_;
  std::string sheet_;
};

}  // namespace

std::unique_ptr<Printer> make_web_printer(std::function<void(std::string_view)> send_sheet,
                                          std::function<bool()> page_there) {
  return std::make_unique<WebPrinter>(std::move(send_sheet), std::move(page_there));
}

}  // namespace printer
