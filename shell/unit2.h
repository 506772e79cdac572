// Unit2: the GIF window, the program's main form, and the unit's start-up
// step that keeps the program off the taskbar.
#pragma once

#include "gif/gif_image.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

class TForm2 : public vcl::TForm {
 public:
  explicit TForm2(vcl::TComponent* owner);
  ~TForm2() override;

  // --- the stored form's components ---
  TGIFImage* GIFImage1 = nullptr;
  vcl::TBitBtn* BitBtn1 = nullptr;
  vcl::TPopupMenu* PopupMenu1 = nullptr;
  vcl::TMenuItem* Animate1 = nullptr;
  vcl::TMenuItem* StopAnimation1 = nullptr;
  vcl::TMenuItem* ShutdownMenu1 = nullptr;
  vcl::TMenuItem* Open1 = nullptr;
  vcl::TMenuItem* N1 = nullptr;
  vcl::TMenuItem* Close1 = nullptr;
  vcl::TOpenDialog* OpenDialog1 = nullptr;

  // --- event handlers ---
  void Close1Click(vcl::TObject* sender);
  void Animate1Click(vcl::TObject* sender);
  void StopAnimation1Click(vcl::TObject* sender);
  void ShutdownMenu1Click(vcl::TObject* sender);
  void FormCreate(vcl::TObject* sender);
  void Open1Click(vcl::TObject* sender);

  // The whole client area drags the window.
  void WMNCHitTest(vcl::TWMNCHitTest& message) override;

 private:
  // The stored form: properties and components (form2_stored.cpp).
  void ReadStoredForm();
};

extern TForm2* Form2;

// The unit's initialization: hides the application's window, so that the
// program has no taskbar button, then handles the waiting messages.
void Unit2Initialization();
