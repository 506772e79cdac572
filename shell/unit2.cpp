#include "shell/unit2.h"

#include "platform/user32/user32.h"
#include "platform/vcl/application.h"
#include "shell/restar.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(vcl::TComponent* owner) : vcl::TForm(owner) {
  ReadStoredForm();
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::Close1Click(vcl::TObject*) {
  Close();
}

void TForm2::Animate1Click(vcl::TObject*) {
  GIFImage1->SetAnimate(true);
}

void TForm2::StopAnimation1Click(vcl::TObject*) {
  GIFImage1->SetAnimate(false);
}

void TForm2::ShutdownMenu1Click(vcl::TObject*) {
  // Needs Form1 to exist; CreateProgram creates it before the message loop starts.
  Form1->ShowModal();
}

void TForm2::FormCreate(vcl::TObject*) {
  SetLeft(0);
  // Leaves 30 pixels free below: a height of 71 on a 768-high screen gives a top of 667.
  SetTop(vcl::Screen->Height() - (Height() + 30));
}

void TForm2::Open1Click(vcl::TObject*) {
  // A load every time, not the FileName setter, which skips the name it
  // already has: the file shown may have been edited since, or its
  // animation played to its end.
  if (OpenDialog1->Execute()) GIFImage1->LoadFromFile(OpenDialog1->FileName());
}

void TForm2::WMNCHitTest(vcl::TWMNCHitTest& message) {
  vcl::TForm::WMNCHitTest(message);
  // The system moves a window dragged by its caption, so client hits are reported as caption hits.
  if (message.Result == HTCLIENT) message.Result = HTCAPTION;
}

void Unit2Initialization() {
  ShowWindow(vcl::Application->Handle(), SW_HIDE);
  vcl::Application->ProcessMessages();
}
