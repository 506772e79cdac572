// Controls: TControl, TGraphicControl (painted on its parent's surface) and
// TWinControl (a native child window, such as a push button, or a form).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/messages.h"

namespace vcl {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TNativeControl;

enum TControlStyleFlag : unsigned { csOpaque = 1u << 0 };

struct TControlStyle {
  unsigned bits = 0;
  bool Contains(TControlStyleFlag flag) const { return (bits & flag) != 0; }
  void Include(TControlStyleFlag flag) { bits |= flag; }
  void Exclude(TControlStyleFlag flag) { bits &= ~static_cast<unsigned>(flag); }
  friend bool operator==(TControlStyle, TControlStyle) = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, int x, int y)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  // In the parent's coordinates, cut to the int range (empty for a negative
  // extent).
  RECT BoundsRect() const;
  RECT ClientRect() const { return {0, 0, width_, height_}; }

  TControlStyle ControlStyle() const { return style_; }
  void SetControlStyle(TControlStyle style) { style_ = style; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFont& Font() { return font_; }
  void SetFont(const TFont& font);

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parent) { parentShowHint_ = parent; }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Marks the control's rectangle for the next paint; the parent erases
  // under it first unless the control is csOpaque.
  virtual void Invalidate();
  // Paints the control now.
  virtual void Repaint();
  // Paints whatever is pending on the control's form now.
  void Update();
  // Runs OnClick (also what a native button click does).
  virtual void Click();

  // Routes a message to its handler; the default handling does nothing.
  virtual void Dispatch(TMessage& message);

  // The top-level form the control lies on (itself for a form), or null.
  TCustomForm* Form() const;
  // This control as a form; null for any other control. A virtual call, not
  // a dynamic_cast: the walk up to the form runs on every canvas handle and
  // invalidation, and a cast compares type names.
  virtual const TCustomForm* AsForm() const { return nullptr; }
  // Origin of the control in its form's client coordinates.
  POINT FormOrigin() const;
  // Screen position of a client point.
  POINT ClientToScreen(POINT point) const;

  // Input from the backend, in client coordinates of this control.
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseUp(TMouseButton button, int x, int y);
  virtual void MouseMove(int x, int y);
  // A right click asked for the control's popup menu at a screen point.
  // Returns true when a menu was shown.
  virtual bool ContextPopup(POINT screen);

 protected:
  friend class TWinControl;
  // The control is leaving its rectangle (moved, hidden, taken off its
  // parent, freed): the parent repaints it with the background erased,
  // opaque or not, since nothing of the control will cover it.
  void Uncover();
  // Called after a property a native widget mirrors has changed.
  virtual void Changed() {}

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TControlStyle style_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
};

class TGraphicControl;

// The canvas of a graphic control: during a paint the context the paint
// hands over; otherwise a context of the parent's surface moved to the
// control's origin and clipped to its rectangle, made on demand and freed
// when the message loop is next idle.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* control) : control_(control) {}
  ~TControlCanvas() override;
  // Frees a context made on demand and presents what was drawn through it.
  void FreeContext();
  // Aims a context made on demand at the control's current rectangle (after
  // a move or resize), keeping the handle valid for whoever holds it.
  void FollowControl();
  bool DrawsOn(HBITMAP surface) const { return owned_ && !screen_ && surface_ == surface; }

 protected:
  void CreateHandle() override;
  void FreeHandle() override { FreeContext(); }

 private:
  TControl* control_;
  bool screen_ = false;
  HBITMAP surface_ = 0;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas* Canvas() { return &canvas_; }

  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;
  // The inherited WM_PAINT handling: with a context in the message, make it
  // the canvas's handle, Paint, and drop the handle again (also when Paint
  // raises).
  virtual void WMPaint(TWMPaint& message);
  void Repaint() override;

 protected:
  virtual void Paint() {}

 private:
  TControlCanvas canvas_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }

  void SetBounds(int left, int top, int width, int height) override;
  void SetEnabled(bool enabled) override;
  void Dispatch(TMessage& message) override;

  // The native widget of a windowed child control, made on demand.
  TNativeControl* Native();
  bool HandleAllocated() const { return native_ != nullptr; }

 protected:
  void Changed() override;
  // A form has its own native window instead.
  virtual bool NeedsNativeControl() const { return true; }

 private:
  friend class TControl;
  void InsertControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);

  std::vector<TControl*> controls_;
  int tabOrder_ = -1;
  std::unique_ptr<TNativeControl> native_;
};

}  // namespace vcl
