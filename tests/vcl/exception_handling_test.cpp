// The default exception handling: whatever escapes a handler run by the
// loop becomes an error box captioned with the title, except the silent
// abort, and the loop goes on.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/sysutils.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

using Boxes = std::vector<std::pair<std::string, std::string>>;

struct Raise {
  const char* name;
  std::function<void()> raise;
  Boxes boxes;  // with the title "Vantorel"
};

const Raise kRaises[] = {
    {"VclException", [] { throw vcl::Exception("Disk on fire"); }, {{"Vantorel", "Disk on fire"}}},
    {"OpenError",
     [] { throw vcl::EFOpenError("/x.gif"); },
     {{"Vantorel", "Cannot open file /x.gif."}}},
    {"StdException", [] { throw std::runtime_error("bad"); }, {{"Vantorel", "bad"}}},
    {"SilentAbort", [] { vcl::Abort(); }, {}},
    {"NotAnException", [] { throw 42; }, {{"Vantorel", "Unknown error"}}},
};

// Where the handler runs from.
struct Route {
  const char* name;
  // Makes `handler` run from the loop on a shown form of the application.
  std::function<void(vcl::TForm*, std::function<void()>)> arrange;
};

class TPaintRaises : public vcl::TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::function<void()> handler;

 protected:
  void Paint() override {
    if (handler) std::exchange(handler, nullptr)();
  }
};

const Route kRoutes[] = {
    {"Posted", [](vcl::TForm*, std::function<void()> h) { vcl::Application->Post(h); }},
    {"TimerTick",
     [](vcl::TForm* form, std::function<void()> h) {
       auto* timer = vcl::Create<vcl::TTimer>(form);
       timer->SetInterval(10);
       timer->OnTimer = [h, timer](vcl::TObject*) {
         timer->SetEnabled(false);
         h();
       };
     }},
    {"Paint",
     [](vcl::TForm* form, std::function<void()> h) {
       auto* control = vcl::Create<TPaintRaises>(form);
       control->SetParent(form);
       control->SetBounds(0, 0, 5, 5);
       control->handler = h;
     }},
    {"MenuCommand",
     [](vcl::TForm* form, std::function<void()> h) {
       auto* menu = vcl::Create<vcl::TPopupMenu>(form);
       auto* item = vcl::Create<vcl::TMenuItem>(form);
       item->SetCaption("&Go");
       item->OnClick = [h](vcl::TObject*) { h(); };
       menu->Add(item);
       form->SetPopupMenu(menu);
       dynamic_cast<headless::THeadlessBackend*>(vcl::Application->Backend())
           ->menuAnswers.push_back(0);
       form->SurfaceMouseUp(vcl::TMouseButton::mbRight, 1, 1);
     }},
    {"IdleWork",
     [](vcl::TForm* form, std::function<void()> h) {
       auto* control = vcl::Create<TPaintRaises>(form);
       control->SetParent(form);
       control->SetBounds(0, 0, 5, 5);
       vcl::Application->ProcessMessages();  // the paints the new control asks for
       // A canvas used outside a paint: the loop frees it when next idle and
       // presents what it drew, which runs the handler.
       control->Canvas()->Handle();
       dynamic_cast<headless::THeadlessBackend*>(vcl::Application->Backend())->presentAction = h;
     }},
};

class DefaultHandling : public VclTest,
                        public ::testing::WithParamInterface<std::tuple<Raise, Route>> {};

TEST_P(DefaultHandling, ShowsAnErrorBoxCaptionedWithTheTitleAndGoesOn) {
  const auto& [raise, route] = GetParam();
  vcl::Application->SetTitle("Vantorel");
  vcl::TForm* form = app().NewForm(20, 20);
  route.arrange(form, raise.raise);
  std::vector<std::string> after;
  // Queued behind the failing handler: it must still run.
  vcl::Application->Post([&] { after.push_back("posted"); });
  backend().AdvanceTime(10);
  form->InvalidateRect(form->ClientRect(), true);
  backend().AdvanceTime(10);
  EXPECT_EQ(backend().errorBoxes, raise.boxes);
  EXPECT_EQ(after, (std::vector<std::string>{"posted"}));
  EXPECT_FALSE(form->HasUpdate());
}

INSTANTIATE_TEST_SUITE_P(Everywhere, DefaultHandling,
                         ::testing::Combine(::testing::ValuesIn(kRaises),
                                            ::testing::ValuesIn(kRoutes)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "_" +
                                  std::get<0>(info.param).name;
                         });

}  // namespace
}  // namespace vcl_tests
