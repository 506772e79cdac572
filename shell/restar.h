// Restar: the shutdown bar, shown modally from the GIF window.
#pragma once

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override;

  // --- the stored form's components ---
  vcl::TBevel* Bevel1 = nullptr;
  vcl::TBevel* Bevel2 = nullptr;
  vcl::TButton* Button1 = nullptr;
  vcl::TButton* Button3 = nullptr;
  vcl::TButton* Button4 = nullptr;
  vcl::TButton* Button2 = nullptr;

  // --- event handlers ---
  void Button1Click(vcl::TObject* sender);
  void Button2Click(vcl::TObject* sender);
  void Button3Click(vcl::TObject* sender);
  void Button4Click(vcl::TObject* sender);
  void FormCreate(vcl::TObject* sender);

  // The bevels and margins drag the bar.
  void WMNCHitTest(vcl::TWMNCHitTest& message) override;

 private:
  // The stored form: properties and components (form1_stored.cpp).
  void ReadStoredForm();
};

extern TForm1* Form1;
