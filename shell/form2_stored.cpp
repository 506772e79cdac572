// The GIF window's stored form.
#include "shell/glyphs.h"
#include "shell/stored_form.h"
#include "shell/unit2.h"

using namespace vcl;
using shell::Component;
using shell::Control;
using shell::Method;

// Called by the constructor. Builds the window in order of need: the form's own settings, the
// controls, the menu with its items, the dialog, and last the links to PopupMenu1.
void TForm2::ReadStoredForm() {
  SetName("Form2");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetClientWidth(104);
  SetClientHeight(71);
  SetColor(clBackground);
  SetFont({.Name = "MS Sans Serif", .Height = -11, .Color = clWindowText, .Style = 0});
  SetCaption("Form2");
  OnCreate = Method(this, &TForm2::FormCreate);

  // The image fills client columns 0 to 102 and rows 0 to 69, one pixel short of the 104 x 71
  // client area at the right and bottom.
  GIFImage1 = Control<TGIFImage>(this, "GIFImage1", 0, 0, 103, 70);
  GIFImage1->SetAnimate(false);
  GIFImage1->SetAutoSize(false);
  GIFImage1->SetCenter(false);
  GIFImage1->SetCurrentFrame(0);
  GIFImage1->SetLoop(false);
  GIFImage1->SetStretch(true);
  GIFImage1->SetTile(false);
  GIFImage1->SetVisible(true);

  BitBtn1 = Control<TBitBtn>(this, "BitBtn1", 33, 45, 28, 22);
  shell::LoadBitmap(*BitBtn1->Glyph(), shell::ShutdownGlyphArt());
  // LoadBitmap works on the glyph's bitmap and knows nothing of the button, so the button is told
  // separately.
  BitBtn1->GlyphChanged();
  BitBtn1->SetHint("Right Click This Button ");
  BitBtn1->SetShowHint(true);
  BitBtn1->SetParentShowHint(false);
  BitBtn1->SetTabOrder(0);
  // Shares its handler with the ShutdownMenu1 item, so both open Form1.
  BitBtn1->OnClick = Method(this, &TForm2::ShutdownMenu1Click);

  PopupMenu1 = Component<TPopupMenu>(this, "PopupMenu1");
  // Creates an item and appends it to PopupMenu1, which must therefore exist already; the order of
  // the calls is the order of the menu. A null handler leaves OnClick unset, as for the separator
  // N1.
  auto item = [this](const char* name, const char* caption, void (TForm2::*handler)(TObject*)) {
    auto* menuItem = Component<TMenuItem>(this, name);
    menuItem->SetCaption(caption);
    if (handler != nullptr) menuItem->OnClick = Method(this, handler);
    PopupMenu1->Add(menuItem);
    return menuItem;
  };
  Animate1 = item("Animate1", "Animate", &TForm2::Animate1Click);
  StopAnimation1 = item("StopAnimation1", "&Stop Animation", &TForm2::StopAnimation1Click);
  ShutdownMenu1 = item("ShutdownMenu1", "ShutdownMenu", &TForm2::ShutdownMenu1Click);
  Open1 = item("Open1", "&Open", &TForm2::Open1Click);
  N1 = item("N1", "-", nullptr);
  Close1 = item("Close1", "&Close", &TForm2::Close1Click);

  OpenDialog1 = Component<TOpenDialog>(this, "OpenDialog1");
  OpenDialog1->SetTitle("OPEN A GIF FILE");
  OpenDialog1->SetFilter("Gif Files|*.GIF");
  OpenDialog1->SetOptions(ofHideReadOnly | ofFileMustExist);
  OpenDialog1->SetFileEditStyle(TFileEditStyle::fsEdit);

  // References to other components resolve once all of them exist.
  GIFImage1->SetPopupMenu(PopupMenu1);
  BitBtn1->SetPopupMenu(PopupMenu1);
}
