/*
 * Brackets each test between two readings of live gdi objects and memory, one before the
 * application exists and one after it is gone, so a leak fails the test that made it. Probes
 * placed on a form record their paints during the test. The other helpers turn rectangles and
 * colours into values that compare and print easily.
 */
#include "tests/vcl/vcl_fixture.h"

namespace gdi {
void PrintTo(const ObjectCounts& c, std::ostream* out) {
  *out << "{dcs " << c.dcs << ", screenDcs " << c.screenDcs << ", bitmaps " << c.bitmaps
       << ", palettes " << c.palettes << "}";
}
}  // namespace gdi

namespace vcl_tests {

void VclTest::SetUp() {
  objectsBefore_ = gdi::LiveObjects();
  memoryBefore_ = gdi::LiveMemory();
  app_.emplace();
}

void VclTest::TearDown() {
  // Does nothing if the test already called DestroyApplication.
  app_.reset();
  EXPECT_EQ(gdi::LiveObjects(), objectsBefore_) << "gdi objects leaked";
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore_) << "memory budget not returned";
}

const std::vector<RECT>& VclTest::Presented(const vcl::TCustomForm* form) {
  // Static because a reference to it is returned when the form has no window.
  static const std::vector<RECT> none;
  const headless::WindowState* window = backend().Window(form);
  return window != nullptr ? window->presented : none;
}

Box BoxOf(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

std::uint32_t Xrgb(COLORREF color) {
  // For example, 0x00332211 has red 0x11 and blue 0x33, giving 0x112233.
  return (std::uint32_t{GetRValue(color)} << 16) | (std::uint32_t{GetGValue(color)} << 8) |
         GetBValue(color);
}

void TProbe::Paint() {
  if (log != nullptr) log->push_back("paint " + label);
  // Taken before onPaint runs, so a clip changed there is not what gets recorded.
  clips.push_back(Canvas()->ClipRect());
  if (onPaint) onPaint(*this);
  if (fill) vcl::FillSolidRect(Canvas()->Handle(), ClientRect(), *fill);
}

TProbe* AddProbe(vcl::TWinControl* form, const RECT& bounds, std::string label) {
  auto* probe = vcl::Create<TProbe>(form);
  probe->label = std::move(label);
  probe->SetParent(form);
  probe->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  return probe;
}

}  // namespace vcl_tests
