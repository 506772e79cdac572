/*
 * Plays an animated GIF in a TGIFImage on a form that needs no display, with the caller setting
 * the pace. A HeadlessScope must exist before a ControlPlayer, whose constructor and steps go
 * through vcl::Application. The constructor sets up the form, loads the file and handles the
 * pending messages; ShowNextFrame then runs one tick and one idle step.
 */
#include "bench/animation/control_player.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gif/gif_image.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/gdi/kernels_lookup.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace animation_bench {
namespace {

// VANTOREL_BENCH_LOOKUP: the way the layer looks indices up, to measure
// processors without the best way this one has; a way it lacks ends the run.
void ChooseLookup() {
  if (const char* name = std::getenv("VANTOREL_BENCH_LOOKUP")) {
    // An unknown name gives an empty result, and the || then stops before *way is read.
    const auto way = gdi::kernels::LookupNamed(name);
    if (!way || !gdi::kernels::SetLookupForTesting(*way)) {
      std::fprintf(stderr, "VANTOREL_BENCH_LOOKUP=%s: not a way this processor has\n", name);
      std::exit(2);
    }
  }
  std::fprintf(stderr, "indices looked up: %s\n",
               std::string(gdi::kernels::LookupName(gdi::kernels::ActiveLookup())).c_str());
}

}  // namespace

struct HeadlessScope::State {
  vcl::TApplicationScope scope{std::make_unique<headless::THeadlessBackend>()};
};

HeadlessScope::HeadlessScope() : state_(std::make_unique<State>()) {
  ChooseLookup();
}
HeadlessScope::~HeadlessScope() = default;

// Only the form is held by a smart pointer: the control is created with the form as its owner, so
// gif is a plain pointer into it.
struct ControlPlayer::State {
  std::unique_ptr<vcl::TForm> form;
  TGIFImage* gif = nullptr;
  bool loaded = false;
};

ControlPlayer::ControlPlayer(const std::string& path, bool stretched)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.form.reset(vcl::Create<vcl::TForm>(nullptr));
  s.form->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  s.form->SetColor(vcl::clBlack);
  s.form->SetBounds(0, 0, 104, 71);
  s.form->Show();
  s.gif = vcl::Create<TGIFImage>(s.form.get());
  s.gif->SetParent(s.form.get());
  s.gif->SetBounds(0, 0, 103, 70);
  s.gif->SetStretch(stretched);
  s.gif->SetAutoSize(!stretched);
  s.gif->SetLoop(true);
  s.gif->SetAnimate(true);
  s.loaded = s.gif->LoadFromFile(path);
  // Done after the load, when auto-sizing has the picture's size. The form stays one pixel larger
  // each way, as 104 x 71 is to 103 x 70.
  if (!stretched) s.form->SetBounds(0, 0, s.gif->Width() + 1, s.gif->Height() + 1);
  vcl::Application->ProcessMessages();
  vcl::Application->ProcessMessages();
}

ControlPlayer::~ControlPlayer() = default;

bool ControlPlayer::Loaded() const {
  return state_->loaded;
}

int ControlPlayer::Frames() const {
  return state_->gif->FFrameCount;
}

void ControlPlayer::ShowNextFrame() {
  // Calls the timer's handler directly, so no frame delay is waited for.
  state_->gif->TimerTick(state_->gif);
  vcl::Application->Idle();
}

}  // namespace animation_bench
