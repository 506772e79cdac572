/*
 * Logs the animation's state at every OnChanging and OnChange, with pictures reduced to short
 * strings that tests can compare. The constructor hooks both events to Record, which appends to
 * events; Changes and Count only read that list.
 */
#include "tests/gif_control/animation_recorder.h"

namespace gif_test {

std::string Letters(const Raster& r) {
  std::string out;
  for (std::uint32_t p : r.px) {
    switch (p) {
      case 0x000000:
        out += 'k';
        break;
      case 0xFF0000:
        out += 'r';
        break;
      case 0x00FF00:
        out += 'g';
        break;
      case 0x0000FF:
        out += 'b';
        break;
      case 0xFFFFFF:
        out += 'w';
        break;
      case kClear:
        out += '.';
        break;
      default:
        out += '?';
        break;
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << (e.change ? "change" : "changing") << " t=" << e.time << " picture=" << e.picture
             << " screen=" << e.screen << " current=" << e.current << " iteration=" << e.iteration
             << " interval=" << e.interval << (e.enabled ? " on" : " off");
}

Recorder::Recorder(Harness& h) : h_(h) {
  // The handlers hold this, so the Recorder must stay at its address while the control can fire
  // events.
  h.gif->SetOnChanging([this](vcl::TObject*) { Record(false); });
  h.gif->SetOnChange([this](vcl::TObject*) { Record(true); });
}

void Recorder::Record(bool change) {
  const TGIFImage& g = *h_.gif;
  Event e;
  e.change = change;
  e.time = h_.Now();
  e.picture = Letters(Composite(g));
  // Read from the form's surface, not the composite, so it still shows the old frame until the
  // control is painted.
  e.screen = Letters(Surface(*h_.form, g.Left(), g.Top(), g.FImageWidth, g.FImageHeight));
  e.current = g.FCurrentFrame;
  e.iteration = g.FIteration;
  e.interval = g.FTimer->Interval();
  e.enabled = g.FTimer->Enabled();
  events.push_back(e);
}

std::vector<Event> Recorder::Changes() const {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.change) out.push_back(e);
  return out;
}

int Recorder::Count(bool change) const {
  int n = 0;
  for (const Event& e : events) n += e.change == change;
  return n;
}

GifRecipe ThreeFrames(std::optional<int> loopCount) {
  GifRecipe recipe{3, 1, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, loopCount, {}};
  for (int k = 1; k <= 3; ++k) {
    FrameRecipe f = SolidFrame(k - 1, 0, 1, 1, static_cast<std::uint8_t>(k));
    f.disposal = 2;
    // In hundredths of a second: k = 1, 2, 3 gives 3, 5, 7, so one pass takes 150 ms at normal
    // speed.
    f.delayCs = 1 + 2 * k;
    recipe.frames.push_back(f);
  }
  return recipe;
}

}  // namespace gif_test
