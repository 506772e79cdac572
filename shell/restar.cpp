/*
 * Runs the shutdown bar: its buttons close it, pass their Tag to ExitWindowsEx, or both, and its
 * other handlers place it and let it be dragged.
 */
#include "shell/restar.h"

#include "platform/user32/user32.h"
#include "platform/vcl/application.h"
#include "platform/vcl/sysutils.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
  ReadStoredForm();
}

// Clears the global only if it still points to this instance, so destroying another TForm1 leaves
// it alone.
TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click(vcl::TObject*) {
  Close();
}

// The button's Tag holds the flags of the request.
void TForm1::Button3Click(vcl::TObject* sender) {
  ExitWindowsEx(static_cast<UINT>(vcl::As<vcl::TButton>(sender)->Tag()), 0);
  Close();
}

void TForm1::Button4Click(vcl::TObject* sender) {
  ExitWindowsEx(static_cast<UINT>(vcl::As<vcl::TButton>(sender)->Tag()), 0);
}

void TForm1::Button2Click(vcl::TObject* sender) {
  ExitWindowsEx(static_cast<UINT>(vcl::As<vcl::TButton>(sender)->Tag()), 0);
}

void TForm1::FormCreate(vcl::TObject*) {
  // Leaves 250 pixels free on the right: a 200-wide bar on a 1024-wide screen starts at 574.
  SetLeft(vcl::Screen->Width() - (Width() + 250));
  SetTop(vcl::Screen->Height() - (Height() + 30));
}

void TForm1::WMNCHitTest(vcl::TWMNCHitTest& message) {
  vcl::TForm::WMNCHitTest(message);
  if (message.Result == HTCLIENT) message.Result = HTCAPTION;
}
