// The GIF control before anything is loaded: construction, destruction and
// the clear operations, on a headless form.
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

using testing_support::SurfacePixel;

// Pins down how a TGIFImage behaves while it holds no frames, by comparing GDI object counts,
// memory and the control's own fields before and after an operation. The fixture shows a navy form
// and pumps the message loop once, so the form's first paint is over before a test takes its
// baseline. A test then makes a control with NewControl, may fill it through GiveBuffers, runs the
// operation and checks the result, often with ExpectNoBuffers. Where a test looks for a pending
// update, it pumps messages after its setup calls and before the operation, or the setup's own
// invalidation would be mistaken for the operation's.
class EmptyControl : public VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    form = app().NewForm(200, 150, vcl::clNavy);
    vcl::Application->ProcessMessages();
  }
  // The form becomes both owner and parent: as owner it frees a control the test leaves behind, as
  // parent it gives the control a surface to paint on.
  TGIFImage* NewControl() {
    auto* gif = vcl::Create<TGIFImage>(form);
    gif->SetParent(form);
    return gif;
  }
  // Gives the control the three off-screen buffers a load and a paint would
  // have made: each a memory context holding a bitmap of the control's own.
  static void GiveBuffers(TGIFImage& gif) {
    using TKind = TOffscreenBuffer::TKind;
    // The screen context serves only as the model for the three Make calls. It is released at the
    // end, so the rise in the live object counts that callers look for comes from the buffers
    // alone.
    HDC screen = GetDC(0);
    ASSERT_TRUE(gif.FBackDC.Make(screen, 8, 8, TKind::kCompatible));
    ASSERT_TRUE(gif.FMaskDC.Make(screen, 8, 8, TKind::kMonochrome));
    ASSERT_TRUE(gif.FImageDC.Make(screen, 8, 8, TKind::kCompatible));
    ReleaseDC(0, screen);
  }
  // A buffer converts to bool, so one that was never made and one that was released both count as
  // false here.
  static void ExpectNoBuffers(const TGIFImage& gif) {
    EXPECT_FALSE(gif.FImageDC);
    EXPECT_FALSE(gif.FMaskDC);
    EXPECT_FALSE(gif.FBackDC);
  }
  vcl::TForm* form = nullptr;
};

TEST_F(EmptyControl, CreatedAndDestroyedItTouchesNoContextAndFreesOnlyTimerAndStream) {
  // Both baselines are read before the control exists, so the same numbers serve for the check
  // after construction and for the one after destruction.
  const gdi::ObjectCounts before = gdi::LiveObjects();
  const std::size_t memoryBefore = gdi::LiveMemory();
  TGIFImage* gif = NewControl();
  EXPECT_EQ(gdi::LiveObjects(), before);
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore);
  EXPECT_FALSE(gif->FCanvasDC);
  ExpectNoBuffers(*gif);
  // What it owns: its timer (a component of its own) and its stream.
  ASSERT_EQ(gif->ComponentCount(), 1);
  // The dereference followed by the address-of yields a plain pointer to the timer, which is
  // compared by identity with the sole component in the list.
  EXPECT_EQ(gif->Components(0), &*gif->FTimer);
  EXPECT_EQ(gif->FStream->Size(), 0u);

  vcl::Free(gif);
  EXPECT_EQ(gdi::LiveObjects(), before);
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore);
  // The control was in two lists of the form, as a child and as a component, and has to leave
  // both. With its timer gone too, the application has no tick left to wait for.
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_FALSE(vcl::Application->NextTimerDue());
}

TEST_F(EmptyControl, ConstructorValues) {
  TGIFImage* gif = NewControl();
  EXPECT_EQ(gif->Owner(), form);
  EXPECT_EQ(gif->Width(), 105);
  EXPECT_EQ(gif->Height(), 105);
  EXPECT_EQ(gif->Speed(), 100);
  EXPECT_TRUE(gif->Visible());
  // The qualified call goes straight to the base class's Visible, so the control's own property
  // and the inherited one are checked separately.
  EXPECT_TRUE(gif->vcl::TControl::Visible());
  // A new control is at frame 0, while ClearFrames and Clear leave it at 1. The tests below depend
  // on that difference.
  EXPECT_EQ(gif->CurrentFrame(), 0);
  EXPECT_TRUE(gif->FEmpty);
  EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));
  EXPECT_FALSE(gif->FTimer->Enabled());
  // The handler is connected from the start although the timer is off, so enabling the timer is
  // enough to get ticks.
  EXPECT_TRUE(gif->FTimer->OnTimer);
  EXPECT_EQ(gif->FTimer->Owner(), gif);
  for (bool flag : {gif->Animate(), gif->AutoSize(), gif->Center(), gif->Loop(), gif->Stretch(),
                    gif->Tile(), gif->FMultiFrame, gif->FTransparent, gif->FSkipDispose,
                    gif->FGrabBackground, gif->FStretching}) {
    EXPECT_FALSE(flag);
  }
  for (int value :
       {gif->FFrameCount, gif->FLoopCount, gif->FIteration, gif->FColorBits, gif->FImageWidth,
        gif->FImageHeight, gif->FBackWidth, gif->FBackHeight, static_cast<int>(gif->FStatus)}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_TRUE(gif->FileName().empty());
  EXPECT_FALSE(gif->OnChanging());
  EXPECT_FALSE(gif->OnChange());
  EXPECT_EQ(gif->Frame(1), nullptr);
}

TEST_F(EmptyControl, OnAShownFormItPaintsNothingAndStartsNoTimer) {
  TGIFImage* gif = NewControl();
  gif->SetBounds(10, 10, 105, 105);
  const gdi::ObjectCounts before = gdi::LiveObjects();
  backend().AdvanceTime(1000);
  EXPECT_EQ(gdi::LiveObjects(), before);
  // The points are the first pixel, one inside and the last pixel: a width of 105 from 10 ends at
  // 10 + 105 - 1 = 114. Navy at all three means that the form shows through.
  for (POINT p : {POINT{10, 10}, POINT{60, 60}, POINT{114, 114}})
    EXPECT_EQ(SurfacePixel(*form, p.x, p.y), Xrgb(vcl::ColorToRGB(vcl::clNavy)));
  EXPECT_FALSE(gif->FTimer->Enabled());
  EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));
  ExpectNoBuffers(*gif);
  // Repainted at once, it still draws nothing and its canvas goes when idle.
  gif->Repaint();
  vcl::Application->ProcessMessages();
  EXPECT_EQ(gdi::LiveObjects(), before);
}

TEST_F(EmptyControl, ClearFramesOnAnEmptyControlOnlyResetsCountersTimerAndStream) {
  TGIFImage* gif = NewControl();
  // Writing leaves the position at 6, so the position of 0 expected later can only come from a
  // rewind.
  gif->FStream->Write("GIF89a", 6);
  // The timer is switched on by hand, because an empty control would not start it and its being
  // stopped could not be seen.
  gif->FTimer->SetEnabled(true);
  // Per-file state ClearFrames must leave alone.
  gif->FFileName = "last.gif";
  gif->FMultiFrame = true;
  gif->FImageWidth = 31;
  gif->FImageHeight = 17;
  gif->FGlobalPalette[5] = 0xAB;
  gif->FStatus = gsParse;
  gif->SetLoop(true);
  gif->SetSpeed(300);
  // Drains the updates the setup caused. Without this the HasUpdate check at the end could fail
  // for reasons that have nothing to do with ClearFrames.
  vcl::Application->ProcessMessages();
  const gdi::ObjectCounts before = gdi::LiveObjects();

  gif->ClearFrames();
  EXPECT_TRUE(gif->FEmpty);
  EXPECT_FALSE(gif->FTimer->Enabled());
  EXPECT_EQ(gif->FStream->Position(), 0u);
  EXPECT_EQ(gif->FStream->Size(), 6u);  // the parse that follows reads them
  EXPECT_EQ(gif->FFrameCount, 0);
  // The current frame, loop count and iteration restart at 1, not at the 0 they have after
  // construction, while the frame count goes to 0.
  EXPECT_EQ(gif->CurrentFrame(), 1);
  EXPECT_EQ(gif->FLoopCount, 1);
  EXPECT_EQ(gif->FIteration, 1);
  EXPECT_TRUE(gif->FSkipDispose);
  EXPECT_EQ(gif->FColorBits, 0);
  EXPECT_FALSE(gif->FTransparent);

  EXPECT_EQ(gif->FileName(), "last.gif");
  EXPECT_TRUE(gif->FMultiFrame);
  EXPECT_EQ(gif->FImageWidth, 31);
  EXPECT_EQ(gif->FImageHeight, 17);
  EXPECT_EQ(gif->FGlobalPalette[5], 0xAB);
  EXPECT_EQ(gif->FStatus, gsParse);
  EXPECT_TRUE(gif->Loop());
  EXPECT_EQ(gif->Speed(), 300);
  EXPECT_FALSE(form->HasUpdate()) << "ClearFrames invalidated the control";
  EXPECT_EQ(gdi::LiveObjects(), before);
}

TEST_F(EmptyControl, ClearReleasesTheBuffersOnceAndKeepsTheOptions) {
  TGIFImage* gif = NewControl();
  gif->SetBounds(20, 10, 105, 105);
  int changing = 0;
  // Counts calls of the handler over both Clear calls below. It has to stay at 0 although the
  // handler remains assigned.
  gif->SetOnChanging([&](vcl::TObject*) { ++changing; });
  gif->SetAnimate(true);
  gif->SetLoop(true);
  gif->SetSpeed(50);
  gif->SetCenter(true);
  gif->SetStretch(true);
  gif->SetTile(true);
  gif->SetAutoSize(true);
  gif->SetVisible(false);
  gif->FFileName = "last.gif";
  gif->FStatus = gsParse;
  gif->FStream->Write("GIF", 3);
  // The style is a set taken by copy, so the changed copy must be stored back. csOpaque is put in
  // because a new control lacks it and its removal by Clear would otherwise go unnoticed.
  auto style = gif->ControlStyle();
  style.Include(vcl::csOpaque);
  gif->SetControlStyle(style);
  vcl::Application->ProcessMessages();
  const gdi::ObjectCounts before = gdi::LiveObjects();
  GiveBuffers(*gif);
  // Proves that the buffers show in the counts. If they did not, the equality after Clear would
  // hold even when nothing was released.
  ASSERT_NE(gdi::LiveObjects(), before);

  gif->Clear();
  EXPECT_EQ(gdi::LiveObjects(), before);
  ExpectNoBuffers(*gif);
  EXPECT_TRUE(gif->FileName().empty());
  EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));
  ASSERT_TRUE(form->HasUpdate());
  // Clear invalidates the control's whole rectangle in form coordinates: 20 + 105 = 125 and 10 +
  // 105 = 115. This holds although the control was made invisible above.
  EXPECT_EQ(BoxOf(form->UpdateRect()), (Box{20, 10, 125, 115}));
  for (bool kept :
       {gif->Animate(), gif->Loop(), gif->Center(), gif->Stretch(), gif->Tile(), gif->AutoSize()}) {
    EXPECT_TRUE(kept);
  }
  EXPECT_FALSE(gif->Visible());
  EXPECT_EQ(gif->Speed(), 50);
  // Clear keeps the status and the stream's bytes, so whoever needs an empty stream has to empty
  // it separately.
  EXPECT_EQ(gif->FStatus, gsParse);
  EXPECT_EQ(gif->FStream->Size(), 3u);
  ASSERT_TRUE(gif->OnChanging());
  EXPECT_EQ(gif->CurrentFrame(), 1);
  EXPECT_FALSE(gif->FTimer->Enabled());

  // The second time there is nothing left to release.
  vcl::Application->ProcessMessages();
  gif->Clear();
  EXPECT_EQ(gdi::LiveObjects(), before);
  ExpectNoBuffers(*gif);
  EXPECT_EQ(changing, 0);
}

TEST_F(EmptyControl, DestroyReleasesTheBuffersItHolds) {
  // The baseline precedes NewControl, so it covers the control's whole life: the buffers and the
  // open canvas context must both be gone after Free.
  const gdi::ObjectCounts before = gdi::LiveObjects();
  TGIFImage* gif = NewControl();
  GiveBuffers(*gif);
  gif->Repaint();  // and a canvas context still open
  vcl::Free(gif);
  EXPECT_EQ(gdi::LiveObjects(), before);
}

// One row of the table below. The members are plain function pointers, so the lambdas given for
// them must not capture anything.
struct Setter {
  const char* name;
  void (*set)(TGIFImage&);
  bool (*stored)(const TGIFImage&);
};

TEST_F(EmptyControl, PropertySettersStoreTheirValues) {
  // The two odd Speed rows show the lower bound: 0 and -40 both read back as 1. The CurrentFrame
  // row expects the number to stay 0 and the refusal to be recorded in FStatus.
  const Setter setters[] = {
      {"Animate", [](TGIFImage& g) { g.SetAnimate(true); },
       [](const TGIFImage& g) { return g.Animate(); }},
      {"AutoSize", [](TGIFImage& g) { g.SetAutoSize(true); },
       [](const TGIFImage& g) { return g.AutoSize(); }},
      {"Center", [](TGIFImage& g) { g.SetCenter(true); },
       [](const TGIFImage& g) { return g.Center(); }},
      {"Loop", [](TGIFImage& g) { g.SetLoop(true); }, [](const TGIFImage& g) { return g.Loop(); }},
      {"Stretch", [](TGIFImage& g) { g.SetStretch(true); },
       [](const TGIFImage& g) { return g.Stretch(); }},
      {"Tile", [](TGIFImage& g) { g.SetTile(true); }, [](const TGIFImage& g) { return g.Tile(); }},
      {"Visible", [](TGIFImage& g) { g.SetVisible(false); },
       [](const TGIFImage& g) { return !g.Visible(); }},
      {"Speed", [](TGIFImage& g) { g.SetSpeed(250); },
       [](const TGIFImage& g) { return g.Speed() == 250; }},
      {"Speed0", [](TGIFImage& g) { g.SetSpeed(0); },
       [](const TGIFImage& g) { return g.Speed() == 1; }},
      {"SpeedNegative", [](TGIFImage& g) { g.SetSpeed(-40); },
       [](const TGIFImage& g) { return g.Speed() == 1; }},
      // With no frames every frame number is refused.
      {"CurrentFrame", [](TGIFImage& g) { g.SetCurrentFrame(1); },
       [](const TGIFImage& g) { return g.CurrentFrame() == 0 && g.FStatus == gsFrameRange; }},
  };
  const gdi::ObjectCounts before = gdi::LiveObjects();
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.name);
    // A fresh control for each row keeps one setting from influencing the next.
    TGIFImage* gif = NewControl();
    s.set(*gif);
    EXPECT_TRUE(s.stored(*gif));
    // The size stays at the constructor's 105 in the AutoSize and Stretch rows too, since there is
    // no image to take a size from.
    EXPECT_EQ(gif->Width(), 105);
    EXPECT_EQ(gif->Height(), 105);
    backend().AdvanceTime(100);
    EXPECT_FALSE(gif->FTimer->Enabled()) << "an empty control started its timer";
    // Asked a second time after the loop has run, so a value that a paint or a tick would undo is
    // caught as well.
    EXPECT_TRUE(s.stored(*gif));
    vcl::Free(gif);
    EXPECT_EQ(gdi::LiveObjects(), before);
  }
}

TEST_F(EmptyControl, ChangingAndChangeFireOnlyWhenAssigned) {
  for (bool assigned : {false, true}) {
    SCOPED_TRACE(assigned);
    TGIFImage* gif = NewControl();
    std::vector<std::string> log;
    if (assigned) {
      gif->SetOnChanging([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, gif);
        log.push_back("changing");
      });
      gif->SetOnChange([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, gif);
        log.push_back("change");
      });
    }
    gif->Changing();
    gif->Change();
    const std::vector<std::string> expected =
        assigned ? std::vector<std::string>{"changing", "change"} : std::vector<std::string>{};
    EXPECT_EQ(log, expected);
    // The handlers hold references to log and gif, which are local to this pass of the loop, so
    // the control is freed while both still exist.
    vcl::Free(gif);
  }
}

}  // namespace
}  // namespace vcl_tests
