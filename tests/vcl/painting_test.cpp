// The painting flow: the update region, erasing under non-opaque controls,
// clipped canvases at each control's origin, z-order, Repaint, canvases
// used outside a paint, and what reaches the backend.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

using testing_support::SurfacePixel;

// Follows a paint from the update region to what the backend presents, mostly by reading single
// pixels of the form's surface. A test usually starts from a navy form that has been painted once,
// adds probes that record their clip rectangles and run a paint handler, then invalidates or
// repaints and lets the message loop run. Cover puts a known colour on the surface behind the
// controls' backs, so erased and untouched areas can be told apart. Rectangles exclude their right
// and bottom edges, which is why the last pixel checked lies one short of them.
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Already converted to the form in which SurfacePixel reports colours. The three constants above
// are COLORREF values and go through Xrgb when they are compared.
const std::uint32_t kNavy = Xrgb(vcl::ColorToRGB(vcl::clNavy));

class Painting : public VclTest {
 protected:
  // A shown 100 × 100 navy form, painted once.
  vcl::TForm* NewForm() {
    vcl::TForm* form = app().NewForm(100, 100, vcl::clNavy);
    vcl::Application->ProcessMessages();
    return form;
  }
  // Paints straight onto the form's surface, as if something had drawn there.
  static void Cover(vcl::TForm* form, COLORREF color) {
    // A context made directly on the surface bypasses the controls' canvases and the update
    // region, so the form does not notice and nothing gets repainted over the colour.
    HDC dc = gdi::CreateSurfaceDC(form->Surface());
    vcl::FillSolidRect(dc, form->ClientRect(), color);
    DeleteDC(dc);
  }
  std::vector<std::string> log;
};

// One row per style: without csOpaque the navy background must lie under the control when it
// paints, with it the green from Cover must still be there.
struct EraseCase {
  bool opaque;
  std::uint32_t underControl;  // at paint time and after
};

class EraseUnder : public Painting, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseUnder, OnlyNonOpaqueControlsHaveTheBackgroundErasedBeforeTheyPaint) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {10, 10, 30, 30});
  // The first paint has to be over before the surface is covered, or it would wipe out the green
  // that the test relies on.
  vcl::Application->ProcessMessages();
  Cover(form, kGreen);
  auto style = probe->ControlStyle();
  if (GetParam().opaque) style.Include(vcl::csOpaque);
  probe->SetControlStyle(style);
  // Records the pixel from inside the paint handler, which shows that the erase came before the
  // paint and not merely before the loop returned.
  std::uint32_t atPaint = 0;
  probe->onPaint = [&](TProbe&) { atPaint = SurfacePixel(*form, 15, 15); };

  probe->Invalidate();
  vcl::Application->ProcessMessages();
  EXPECT_EQ(atPaint, GetParam().underControl);
  EXPECT_EQ(SurfacePixel(*form, 15, 15), GetParam().underControl);
  EXPECT_EQ(SurfacePixel(*form, 29, 29), GetParam().underControl);
  // Nothing beyond the control's rectangle is erased.
  EXPECT_EQ(SurfacePixel(*form, 9, 9), Xrgb(kGreen));
  // The control spans 10 to 30 with 30 excluded, so (29, 29) is its last pixel while (9, 9) and
  // (30, 30) lie just outside.
  EXPECT_EQ(SurfacePixel(*form, 30, 30), Xrgb(kGreen));
  EXPECT_EQ(BoxOf(Presented(form).back()), (Box{10, 10, 30, 30}));
}

INSTANTIATE_TEST_SUITE_P(Styles, EraseUnder,
                         ::testing::Values(EraseCase{false, kNavy}, EraseCase{true, Xrgb(kGreen)}));

// A way for a control to give up its place on the form. It is tried with and without csOpaque,
// because the area left behind has to be erased in both cases.
struct LeaveCase {
  const char* name;
  void (*leave)(TProbe&);
};

class LeavingControl : public Painting,
                       public ::testing::WithParamInterface<std::tuple<LeaveCase, bool>> {};

TEST_P(LeavingControl, TheBackgroundComesBackWhereItWas) {
  const auto& [c, opaque] = GetParam();
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {10, 10, 30, 30});
  probe->fill = kRed;
  auto style = probe->ControlStyle();
  if (opaque) style.Include(vcl::csOpaque);
  probe->SetControlStyle(style);
  vcl::Application->ProcessMessages();
  // The red must really be there first, otherwise navy at the end would say nothing about erasing.
  ASSERT_EQ(SurfacePixel(*form, 20, 20), Xrgb(kRed));

  // In the Freed case the probe no longer exists after this call, so everything below looks only
  // at the form.
  c.leave(*probe);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(SurfacePixel(*form, 10, 10), kNavy);
  EXPECT_EQ(SurfacePixel(*form, 29, 29), kNavy);
}

// The two changes of bounds put the control wholly outside its old rectangle of 10 to 30, so both
// corners checked afterwards are bare form.
const LeaveCase kLeaves[] = {
    {"Moved", [](TProbe& p) { p.SetBounds(60, 60, 20, 20); }},
    {"Shrunk", [](TProbe& p) { p.SetBounds(30, 30, 5, 5); }},
    {"Hidden", [](TProbe& p) { p.SetVisible(false); }},
    {"TakenOff", [](TProbe& p) { p.SetParent(nullptr); }},
    {"Freed", [](TProbe& p) { vcl::Free(&p); }},
};

INSTANTIATE_TEST_SUITE_P(Ways, LeavingControl,
                         ::testing::Combine(::testing::ValuesIn(kLeaves), ::testing::Bool()),
                         [](const auto& info) {
                           // Combine pairs each way with both values of the flag, and the suffix
                           // keeps the two resulting test names distinct.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Opaque" : "");
                         });

TEST_F(Painting, PaintCanvasIsAtTheControlsOriginClippedToItsRectangleAndTheRegion) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {20, 30, 60, 70});
  TProbe* elsewhere = AddProbe(form, {0, 0, 10, 10});
  probe->fill = kGreen;
  vcl::Application->ProcessMessages();
  // The clip is given in the control's own coordinates: 60 - 20 = 40 wide and 70 - 30 = 40 high,
  // starting at 0.
  EXPECT_EQ(BoxOf(probe->clips.back()), (Box{0, 0, 40, 40}));
  const std::size_t elsewherePaints = elsewhere->clips.size();

  // The fill is switched off so that green from the first paint survives wherever the second one
  // is clipped away.
  probe->fill.reset();
  probe->onPaint = [](TProbe& p) {
    // The rectangle reaches past the control on all sides on purpose, leaving it to the clip to
    // hold the red back.
    vcl::FillSolidRect(p.Canvas()->Handle(), {-20, -20, 80, 80}, kRed);
  };
  form->InvalidateRect({30, 40, 100, 100}, false);
  vcl::Application->ProcessMessages();
  // The region starts at (30, 40) on the form and the control at (20, 30), so the clip begins at
  // (10, 10) and ends at the control's own edge.
  EXPECT_EQ(BoxOf(probe->clips.back()), (Box{10, 10, 40, 40}));
  EXPECT_EQ(elsewhere->clips.size(), elsewherePaints) << "painted outside the region";
  EXPECT_EQ(SurfacePixel(*form, 30, 40), Xrgb(kRed));  // the control's (10, 10)
  EXPECT_EQ(SurfacePixel(*form, 59, 69), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 29, 39), Xrgb(kGreen));  // in the control, not the region
  EXPECT_EQ(SurfacePixel(*form, 60, 69), kNavy);         // in the region, not the control
  EXPECT_EQ(SurfacePixel(*form, 59, 70), kNavy);
  EXPECT_EQ(BoxOf(Presented(form).back()), (Box{30, 40, 100, 100}));
}

TEST_F(Painting, GraphicControlsPaintInZOrder) {
  vcl::TForm* form = NewForm();
  TProbe* below = AddProbe(form, {0, 0, 20, 20}, "below");
  TProbe* above = AddProbe(form, {10, 10, 30, 30}, "above");
  below->fill = kRed;
  above->fill = kBlue;
  below->log = above->log = &log;
  vcl::Application->ProcessMessages();
  // Controls paint in the order in which they were added, so the later one covers the earlier one
  // where they overlap, as at (15, 15).
  EXPECT_EQ(log, (std::vector<std::string>{"paint below", "paint above"}));
  EXPECT_EQ(SurfacePixel(*form, 5, 5), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 15, 15), Xrgb(kBlue));
  EXPECT_EQ(SurfacePixel(*form, 25, 25), Xrgb(kBlue));

  // Invalidating the lower one repaints the one above it too.
  log.clear();
  below->Invalidate();
  vcl::Application->ProcessMessages();
  // The lower control's rectangle overlaps the upper one. If only the lower one were painted, its
  // red would end up over the blue.
  EXPECT_EQ(log, (std::vector<std::string>{"paint below", "paint above"}));
  EXPECT_EQ(SurfacePixel(*form, 15, 15), Xrgb(kBlue));
}

TEST_F(Painting, RepaintPaintsAtOnceWithoutEraseAndPresents) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {10, 20, 50, 60});
  vcl::Application->ProcessMessages();
  Cover(form, kGreen);
  probe->onPaint = [](TProbe& p) {
    // Only the left 20 of the 40 columns are painted. The right half shows whether the background
    // was erased: it must keep the green.
    vcl::FillSolidRect(p.Canvas()->Handle(), {0, 0, 20, 40}, kRed);
  };
  const std::size_t presents = Presented(form).size();

  probe->Repaint();
  EXPECT_EQ(BoxOf(probe->clips.back()), (Box{0, 0, 40, 40}));
  EXPECT_EQ(SurfacePixel(*form, 10, 20), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 29, 59), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 30, 20), Xrgb(kGreen));  // not erased
  // Exactly one rectangle is presented for the call, without the loop running. Afterwards no
  // update is pending and the canvas context is closed.
  ASSERT_EQ(Presented(form).size(), presents + 1);
  EXPECT_EQ(BoxOf(Presented(form).back()), (Box{10, 20, 50, 60}));
  EXPECT_FALSE(form->HasUpdate());
  EXPECT_FALSE(probe->Canvas()->HandleAllocated());
}

TEST_F(Painting, BoundsAtTheEndsOfTheIntRangeCoverOnlyWhatLiesOnTheForm) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    const char* name;
    // The fields of RECT are borrowed here: right and bottom hold a width and a height, as
    // SetBounds takes them.
    RECT bounds;  // left, top, width, height
    bool covers;  // the form's (20, 20)
  };
  // Several rows overflow an int when an edge is worked out, such as kMax - 5 + 103. An edge that
  // wrapped round could land on the form. From the far top-left, kMin + kMax gives -1, just short
  // of it, while -10 + kMax still fits and covers the form.
  const Case cases[] = {
      {"far right", {kMax - 5, 10, 103, 70}, false},
      {"far down", {10, kMax - 5, 30, 30}, false},
      {"negative width", {10, 10, kMin, 30}, false},
      {"negative height", {10, 10, 30, kMin}, false},
      {"from the far top-left", {kMin, kMin, kMax, kMax}, false},
      {"over the whole form", {-10, -10, kMax, kMax}, true},
      {"far right, widest", {kMax - 5, kMax - 5, kMax, kMax}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcl::TForm* form = NewForm();
    TProbe* probe = AddProbe(form, {10, 10, 40, 40});
    probe->fill = kGreen;
    vcl::Application->ProcessMessages();
    probe->SetBounds(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom);
    vcl::Application->ProcessMessages();
    EXPECT_EQ(SurfacePixel(*form, 20, 20), c.covers ? Xrgb(kGreen) : kNavy);
    // Both calls run with the extreme bounds in place, so the invalidating and the immediate path
    // each have to cope with them.
    probe->Invalidate();
    probe->Repaint();
    int presses = 0;
    probe->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, int, int) { ++presses; };
    form->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 20, 20);
    form->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 99, 99);
    // One press is inside the old bounds and one at the form's last pixel. Covering the whole form
    // catches both, and the other rows catch neither.
    EXPECT_EQ(presses, c.covers ? 2 : 0);
    const POINT screen = probe->ClientToScreen({kMax, kMax});
    // The expected value is summed in 64 bits and then held to the int range. For a left of kMax -
    // 5 the sum is far above kMax, so the result must be kMax and not a negative number.
    const auto cut = [](std::int64_t v) { return std::clamp<std::int64_t>(v, kMin, kMax); };
    EXPECT_EQ(screen.x, cut(std::int64_t{kMax} + c.bounds.left + form->Left()));
    EXPECT_EQ(screen.y, cut(std::int64_t{kMax} + c.bounds.top + form->Top()));
    // Back on the form, it is painted where it now is.
    probe->SetBounds(50, 50, 10, 10);
    vcl::Application->ProcessMessages();
    EXPECT_EQ(SurfacePixel(*form, 20, 20), kNavy);
    EXPECT_EQ(SurfacePixel(*form, 55, 55), Xrgb(kGreen));
    vcl::Free(form);
  }
}

TEST_F(Painting, CanvasOutsideAPaintDrawsOnTheSurfaceUntilTheLoopIsIdle) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {20, 30, 60, 70});
  vcl::Application->ProcessMessages();
  const gdi::ObjectCounts before = gdi::LiveObjects();
  const std::size_t presents = Presented(form).size();

  HDC dc = probe->Canvas()->Handle();
  // Asking again returns the open context instead of making a second one, so the count rises by
  // one in total.
  EXPECT_EQ(probe->Canvas()->Handle(), dc);
  EXPECT_EQ(gdi::LiveObjects().dcs, before.dcs + 1);
  EXPECT_EQ(gdi::CurrentBitmap(dc), form->Surface());
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  // The origin is the control's position on the form, so drawing at (0, 0) lands on the form's
  // (20, 30).
  EXPECT_EQ(origin.x, 20);
  EXPECT_EQ(origin.y, 30);
  EXPECT_EQ(BoxOf(probe->Canvas()->ClipRect()), (Box{0, 0, 40, 40}));
  vcl::FillSolidRect(dc, {-10, -10, 100, 100}, kRed);
  EXPECT_EQ(SurfacePixel(*form, 20, 30), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 59, 69), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 19, 30), kNavy);
  EXPECT_EQ(SurfacePixel(*form, 60, 69), kNavy);
  // Drawing has changed the surface but the backend has not been told yet. That happens once, for
  // the control's rectangle, when the loop goes idle and closes the context.
  EXPECT_EQ(Presented(form).size(), presents);

  vcl::Application->ProcessMessages();
  EXPECT_FALSE(probe->Canvas()->HandleAllocated());
  EXPECT_EQ(gdi::LiveObjects(), before);
  ASSERT_EQ(Presented(form).size(), presents + 1);
  EXPECT_EQ(BoxOf(Presented(form).back()), (Box{20, 30, 60, 70}));
}

TEST_F(Painting, CanvasOutsideAPaintFollowsTheControlWhenItMoves) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {0, 0, 20, 20});
  vcl::Application->ProcessMessages();
  HDC dc = probe->Canvas()->Handle();
  // The control moves while its context is open. The same handle must take on the new origin and
  // clip, without waiting for the loop.
  probe->SetBounds(40, 50, 10, 30);
  EXPECT_EQ(probe->Canvas()->Handle(), dc);  // still valid for whoever holds it
  EXPECT_EQ(BoxOf(probe->Canvas()->ClipRect()), (Box{0, 0, 10, 30}));
  vcl::FillSolidRect(dc, {0, 0, 100, 100}, kRed);
  // The control now covers x 40 to 49 and y 50 to 79. (5, 5) lies in its old place and must stay
  // navy, which shows that the old origin is no longer used.
  EXPECT_EQ(SurfacePixel(*form, 40, 50), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 49, 79), Xrgb(kRed));
  EXPECT_EQ(SurfacePixel(*form, 50, 50), kNavy);
  EXPECT_EQ(SurfacePixel(*form, 5, 5), kNavy);
  vcl::Application->ProcessMessages();
  EXPECT_FALSE(probe->Canvas()->HandleAllocated());
}

TEST_F(Painting, CanvasOfAControlWithoutASurfaceIsTheScreenUntilIdle) {
  auto* probe = vcl::Create<TProbe>(vcl::Application);
  const gdi::ObjectCounts before = gdi::LiveObjects();
  // The probe has no parent and therefore no form surface, so its canvas falls back to a screen
  // context, counted separately and given back when idle.
  HDC dc = probe->Canvas()->Handle();
  EXPECT_TRUE(dc);
  EXPECT_EQ(gdi::LiveObjects().screenDcs, before.screenDcs + 1);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(gdi::LiveObjects(), before);
}

TEST_F(Painting, WhatAPaintDrewBeforeItRaisedIsPresented) {
  vcl::TForm* form = NewForm();
  TProbe* probe = AddProbe(form, {10, 10, 30, 30});
  probe->onPaint = [](TProbe& p) {
    vcl::FillSolidRect(p.Canvas()->Handle(), p.ClientRect(), kRed);
    throw vcl::Exception("half done");
  };
  vcl::Application->ProcessMessages();
  // The exception does not leave ProcessMessages: it ends as one error box. The update region must
  // be empty afterwards, or the same failing paint would come round again.
  EXPECT_EQ(backend().errorBoxes.size(), 1u);
  EXPECT_EQ(SurfacePixel(*form, 10, 10), Xrgb(kRed));
  EXPECT_EQ(BoxOf(Presented(form).back()), (Box{10, 10, 30, 30}));
  EXPECT_FALSE(form->HasUpdate());
}

// One bevel and the seven colours to sample. An edge that the shape does not draw is expected to
// show the form's navy.
struct BevelCase {
  const char* name;
  vcl::TBevelShape shape;
  vcl::TBevelStyle style;
  // Expected colours at the middle of the top, left, bottom and right
  // edges, one pixel in on the top and left, and in the middle.
  vcl::TColor top, left, bottom, right, innerTop, innerLeft, middle;
};

class BevelPaint : public Painting, public ::testing::WithParamInterface<BevelCase> {};

TEST_P(BevelPaint, EdgesTakeTheShadowAndHighlightColours) {
  const BevelCase& c = GetParam();
  vcl::TForm* form = NewForm();
  auto* bevel = vcl::Create<vcl::TBevel>(form);
  bevel->SetParent(form);
  bevel->SetBounds(10, 20, 40, 30);  // right edge x 49, bottom edge y 49
  bevel->SetShape(c.shape);
  bevel->SetStyle(c.style);
  vcl::Application->ProcessMessages();
  auto at = [&](int x, int y) { return SurfacePixel(*form, x, y); };
  auto rgb = [](vcl::TColor color) { return Xrgb(vcl::ColorToRGB(color)); };
  // The samples sit on the outermost pixels at x 10 and 49 and y 20 and 49, halfway along each
  // edge to stay clear of the corners. The inner ones lie one pixel further in.
  EXPECT_EQ(at(30, 20), rgb(c.top));
  EXPECT_EQ(at(10, 35), rgb(c.left));
  EXPECT_EQ(at(30, 49), rgb(c.bottom));
  EXPECT_EQ(at(49, 35), rgb(c.right));
  EXPECT_EQ(at(30, 21), rgb(c.innerTop));
  EXPECT_EQ(at(11, 35), rgb(c.innerLeft));
  EXPECT_EQ(at(30, 35), rgb(c.middle));
}

using vcl::clBtnHighlight;
using vcl::clBtnShadow;
using vcl::clNavy;
using enum vcl::TBevelShape;
using enum vcl::TBevelStyle;

// A raised box swaps the two colours of a lowered one. A frame is two pixels thick, so highlight
// follows shadow one pixel in from the top and left. A top line does the same on rows 20 and 21
// alone, and a spacer draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BevelPaint,
    ::testing::Values(BevelCase{"LoweredBox", bsBox, bsLowered, clBtnShadow, clBtnShadow,
                                clBtnHighlight, clBtnHighlight, clNavy, clNavy, clNavy},
                      BevelCase{"RaisedBox", bsBox, bsRaised, clBtnHighlight, clBtnHighlight,
                                clBtnShadow, clBtnShadow, clNavy, clNavy, clNavy},
                      BevelCase{"LoweredFrame", bsFrame, bsLowered, clBtnShadow, clBtnShadow,
                                clBtnHighlight, clBtnHighlight, clBtnHighlight, clBtnHighlight,
                                clNavy},
                      BevelCase{"TopLine", bsTopLine, bsLowered, clBtnShadow, clNavy, clNavy,
                                clNavy, clBtnHighlight, clNavy, clNavy},
                      BevelCase{"Spacer", bsSpacer, bsLowered, clNavy, clNavy, clNavy, clNavy,
                                clNavy, clNavy, clNavy}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vcl_tests
