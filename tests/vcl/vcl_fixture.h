// Shared pieces of the vcl layer tests: a fixture that runs each test in a
// fresh headless application and checks that every gdi object and every
// byte of the memory budget is back when it goes, and a graphic control
// that records its paints.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/controls.h"
#include "tests/support/headless_app.h"

namespace gdi {
void PrintTo(const ObjectCounts& counts, std::ostream* out);
}

namespace vcl_tests {

class VclTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The application goes first, so that what it held counts as freed.
  void TearDown() override;

  testing_support::HeadlessApp& app() { return *app_; }
  headless::THeadlessBackend& backend() { return app_->backend(); }
  std::uint64_t Now() { return backend().NowMs(); }
  // Ends the application now, as the program's end does.
  void DestroyApplication() { app_.reset(); }
  // Rectangles presented for `form` so far.
  const std::vector<RECT>& Presented(const vcl::TCustomForm* form);

 private:
  gdi::ObjectCounts objectsBefore_;
  std::size_t memoryBefore_ = 0;
  std::optional<testing_support::HeadlessApp> app_;
};

// A rectangle as {left, top, right, bottom}, for comparing and printing.
using Box = std::array<LONG, 4>;
Box BoxOf(const RECT& rect);

// 0x00RRGGBB, as surface pixels read, of a colour given as 0x00BBGGRR.
std::uint32_t Xrgb(COLORREF color);

// A graphic control that logs its paints, remembers the canvas clip of
// each, and fills its client area with `fill` when one is set.
class TProbe : public vcl::TGraphicControl {
 public:
  explicit TProbe(vcl::TComponent* owner) : TGraphicControl(owner) {}

  std::string label = "probe";
  std::vector<std::string>* log = nullptr;
  std::optional<COLORREF> fill;
  std::vector<RECT> clips;
  // Runs inside Paint, before the fill.
  std::function<void(TProbe&)> onPaint;

 protected:
  void Paint() override;
};

// A probe on `form` at `bounds` (form coordinates).
TProbe* AddProbe(vcl::TWinControl* form, const RECT& bounds, std::string label = "probe");

}  // namespace vcl_tests
