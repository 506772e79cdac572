// Popup menus.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  // "&" marks the access letter; "-" makes a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool IsSeparator() const { return caption_ == "-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  TNotifyEvent OnClick;
  virtual void Click();

 private:
  std::string caption_;
  bool enabled_ = true;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  // Items in menu order (owned by the menu's owner, as a stored form does).
  void Add(TMenuItem* item) { items_.push_back(item); }
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(index); }
  // Shows the menu at a screen point; the chosen item's OnClick runs from
  // the message loop afterwards, as a posted command.
  void Popup(int x, int y);

 private:
  std::vector<TMenuItem*> items_;
};

}  // namespace vcl
