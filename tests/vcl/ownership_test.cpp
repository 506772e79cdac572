// The owner model: what an owner frees, in which order, and what a
// component freed on its own leaves behind.
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

// Logs its name when it goes.
class TTracked : public vcl::TComponent {
 public:
  // The log is held by reference and written to on destruction, so it has to outlive the
  // component. The tests declare it before the owner for that reason.
  TTracked(vcl::TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  // This body runs before the base destructor, so the name can still be read. It also means that
  // an owner logs itself before the components it owns, which the base class frees afterwards.
  ~TTracked() override { log_.push_back(Name()); }

 private:
  std::vector<std::string>& log_;
};

using Ownership = VclTest;

TEST_F(Ownership, OwnerFreesWhatItOwnsLastCreatedFirst) {
  std::vector<std::string> log;
  {
    // The owner has no owner of its own, so the unique_ptr ends its life with the block and the
    // log is complete when it is compared.
    std::unique_ptr<TTracked> owner(vcl::Create<TTracked>(nullptr, "owner", log));
    for (const char* name : {"a", "b", "c"}) vcl::Create<TTracked>(owner.get(), name, log);
    auto* d = vcl::Create<TTracked>(owner.get(), "d", log);
    vcl::Create<TTracked>(d, "d.1", log);
    // Only direct components count: a, b, c and d make 4, while d.1 belongs to d.
    ASSERT_EQ(owner->ComponentCount(), 4);
    EXPECT_EQ(owner->Components(3), d);
    EXPECT_EQ(d->Owner(), owner.get());
  }
  // The owner logs first and then frees from the back of its list. d goes first and takes d.1 with
  // it before c, b and a follow.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "d", "d.1", "c", "b", "a"}));
}

TEST_F(Ownership, ComponentFreedAloneLeavesItsOwnersList) {
  std::vector<std::string> log;
  {
    std::unique_ptr<TTracked> owner(vcl::Create<TTracked>(nullptr, "owner", log));
    auto* a = vcl::Create<TTracked>(owner.get(), "a", log);
    auto* b = vcl::Create<TTracked>(owner.get(), "b", log);
    auto* c = vcl::Create<TTracked>(owner.get(), "c", log);
    vcl::Free(b);
    // Removing b closes the gap, so c moves from index 2 to index 1 and the order of the others is
    // kept.
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(1), c);
    // Freeing a null pointer has to be accepted and do nothing.
    vcl::Free(nullptr);
  }
  // b went once, when it was freed; the owner did not free it again.
  EXPECT_EQ(log, (std::vector<std::string>{"b", "owner", "c", "a"}));
}

TEST_F(Ownership, ControlFreedAloneLeavesItsParent) {
  vcl::TForm* form = app().NewForm(50, 50);
  TProbe* first = AddProbe(form, {0, 0, 10, 10});
  TProbe* second = AddProbe(form, {10, 0, 20, 10});
  vcl::Free(first);
  ASSERT_EQ(form->ControlCount(), 1);
  EXPECT_EQ(form->Controls(0), second);
  // The form owns its probes as well as being their parent, so a freed one must leave this list
  // along with the list of controls.
  EXPECT_EQ(form->ComponentCount(), 1);
}

TEST_F(Ownership, FormsAndTheirComponentsGoWithTheApplication) {
  std::vector<std::string> log;
  vcl::TForm* main = nullptr;
  vcl::TForm* second = nullptr;
  // CreateForm hands the new form back through its argument. The first one made this way becomes
  // the main form, as checked further down.
  vcl::Application->CreateForm(main);
  vcl::Application->CreateForm(second);
  main->SetBounds(0, 0, 40, 30);
  second->SetBounds(0, 0, 20, 20);
  vcl::Create<TTracked>(main, "main's", log);
  vcl::Create<TTracked>(second, "second's", log);
  AddProbe(main, {0, 0, 10, 10})->Canvas()->Handle();
  auto* timer = vcl::Create<vcl::TTimer>(main);
  timer->OnTimer = [](vcl::TObject*) {};
  vcl::Create<vcl::TButton>(second)->SetParent(second);
  main->Show();
  vcl::Application->ProcessMessages();
  EXPECT_EQ(vcl::Application->MainForm(), main);
  ASSERT_NE(backend().Window(main), nullptr);

  // Ends the application before the test does, so its effects on the log and the global pointers
  // can be looked at. The forms are gone from here on and their pointers must not be followed.
  DestroyApplication();
  // The forms went last created first, each with its components.
  EXPECT_EQ(log, (std::vector<std::string>{"second's", "main's"}));
  EXPECT_EQ(vcl::Application, nullptr);
  EXPECT_EQ(vcl::Screen, nullptr);
}

TEST_F(Ownership, FormFreedAloneLeavesTheApplication) {
  vcl::TForm* main = nullptr;
  vcl::Application->CreateForm(main);
  main->SetBounds(0, 0, 30, 30);
  vcl::TForm* other = app().NewForm(20, 20);
  vcl::Free(main);
  // The main form is not replaced: the remaining form stays in the list but does not take over the
  // role.
  EXPECT_EQ(vcl::Application->MainForm(), nullptr);
  EXPECT_EQ(vcl::Application->Forms(), (std::vector<vcl::TCustomForm*>{other}));
  EXPECT_EQ(vcl::Application->ComponentCount(), 1);
  EXPECT_EQ(backend().Window(main), nullptr);
}

TEST_F(Ownership, ParentFreedBeforeAControlItDoesNotOwn) {
  // The control is the application's; its parent goes first, taking the
  // canvas context the control had open on the parent's surface.
  vcl::TForm* form = app().NewForm(30, 30);
  auto* probe = vcl::Create<TProbe>(vcl::Application);
  probe->SetParent(form);
  probe->SetBounds(0, 0, 10, 10);
  probe->Canvas()->Handle();
  ASSERT_TRUE(probe->Canvas()->HandleAllocated());
  vcl::Free(form);
  EXPECT_EQ(probe->Parent(), nullptr);
  EXPECT_FALSE(probe->Canvas()->HandleAllocated());
  // Without a parent there is no surface to invalidate or paint on. These calls and the loop after
  // them must simply come to an end.
  probe->Invalidate();
  probe->Repaint();
  vcl::Application->ProcessMessages();
}

TEST_F(Ownership, ObjectsMadeAndFreedByFormsCanvasesAndBitmapsAreReturned) {
  const gdi::ObjectCounts before = gdi::LiveObjects();
  const std::size_t memoryBefore = gdi::LiveMemory();
  {
    vcl::TForm* form = app().NewForm(64, 48, vcl::clNavy);
    TProbe* probe = AddProbe(form, {4, 4, 40, 40});
    probe->fill = RGB(1, 2, 3);
    probe->Canvas()->Handle();
    // The bitmap lives on the stack, so the block around it ends its life before the final counts
    // are compared. The form belongs to the application and needs the explicit Free.
    vcl::TBitmap bitmap;
    bitmap.SetSize(16, 16);
    bitmap.Canvas()->Handle();
    // Shows that the memory figure reacts to these objects, without which the equality at the end
    // would prove nothing.
    EXPECT_GT(gdi::LiveMemory(), memoryBefore);
    vcl::Application->ProcessMessages();
    probe->Repaint();
    vcl::Free(form);
  }
  EXPECT_EQ(gdi::LiveObjects(), before);
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore);
}

TEST_F(Ownership, OverlappingApplicationsEachFreeTheirOwnInAnyOrder) {
  // Each gets a form with a control whose canvas is open, and a timer.
  auto populate = [] {
    // The form goes to whichever application is current at the call, so each populate below fills
    // the one created just before it.
    vcl::TForm* form = vcl::Create<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 30, 30);
    form->Show();
    AddProbe(form, {0, 0, 10, 10})->Canvas()->Handle();
    vcl::Create<vcl::TTimer>(form)->OnTimer = [](vcl::TObject*) {};
  };
  populate();
  // The fixture's own application is remembered, because the global pointer must be back on it
  // after both inner ones are gone.
  vcl::TApplication* outer = vcl::Application;
  for (bool newestFirst : {true, false}) {
    SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
    auto first = std::make_unique<testing_support::HeadlessApp>();
    populate();
    auto second = std::make_unique<testing_support::HeadlessApp>();
    populate();
    EXPECT_EQ(vcl::Application->Backend(), &second->backend());
    // Newest first, the global pointer steps back from second to first and then to outer. Oldest
    // first, it stays on second while first goes, and must then skip the vanished first and land
    // on outer.
    if (newestFirst) {
      second.reset();
      EXPECT_EQ(vcl::Application->Backend(), &first->backend());
      first.reset();
    } else {
      first.reset();
      EXPECT_EQ(vcl::Application->Backend(), &second->backend());
      second.reset();
    }
    EXPECT_EQ(vcl::Application, outer);
    EXPECT_NE(vcl::Screen, nullptr);
  }
}

}  // namespace
}  // namespace vcl_tests
