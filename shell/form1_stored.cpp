// The shutdown bar's stored form.
#include "shell/glyphs.h"
#include "shell/restar.h"
#include "shell/stored_form.h"

using namespace vcl;
using shell::Control;
using shell::Method;

void TForm1::ReadStoredForm() {
  SetName("Form1");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetClientWidth(268);
  SetClientHeight(49);
  SetColor(clMenu);
  SetFont({.Name = "System", .Height = -13, .Color = clWindowText, .Style = 0});
  SetCaption("Shutdown");
  Icon() = shell::ShutdownBarIcon();
  // Only stored here; the handler runs later, when DoCreate is called on the built form.
  OnCreate = Method(this, &TForm1::FormCreate);

  Bevel1 = Control<TBevel>(this, "Bevel1", 0, 0, 268, 49);
  Bevel1->SetShape(TBevelShape::bsFrame);
  Bevel1->SetStyle(TBevelStyle::bsLowered);

  // Inset 6 pixels on each side of the form: 6 + 256 + 6 = 268 and 6 + 37 + 6 = 49. A new client
  // size needs both bevels changed as well.
  Bevel2 = Control<TBevel>(this, "Bevel2", 6, 6, 256, 37);
  Bevel2->SetShape(TBevelShape::bsBox);
  Bevel2->SetStyle(TBevelStyle::bsRaised);

  // The buttons share top 17 and height 17, so only left and width place them. Nothing lays them
  // out: Button3 ends at 44 + 50 = 94 and Button4 starts at 108, so a wider button may need the
  // later ones moved.
  auto button = [this](const char* name, int left, int width, const char* caption, long tag,
                       TColor textColor, int tabOrder, void (TForm1::*handler)(TObject*)) {
    auto* b = Control<TButton>(this, name, left, 17, width, 17);
    b->SetCaption(caption);
    b->SetTag(tag);
    b->SetFont({.Name = "System", .Height = -13, .Color = textColor, .Style = 0});
    b->SetTabOrder(tabOrder);
    b->OnClick = Method(this, handler);
    return b;
  };
  // clang-format off
  //               name, left, width, caption, Tag, text colour, TabOrder, OnClick
  Button1 = button("Button1",  12, 25, "X",         0, clRed,    0, &TForm1::Button1Click);
  // 16777088 is 0xFFFF80 in BBGGRR order: full blue and green with half red, a pale aqua.
  Button3 = button("Button3",  44, 50, "&LogOff",   0, 16777088, 1, &TForm1::Button3Click);
  Button4 = button("Button4", 108, 57, "Re&boot",   2, clLime,   2, &TForm1::Button4Click);
  Button2 = button("Button2", 178, 73, "&Shutdown", 1, clRed,    3, &TForm1::Button2Click);
  // clang-format on
}
