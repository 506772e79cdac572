// Helpers that let a form's stored settings read like its component table.
#pragma once

#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"

namespace shell {

// A published method as an event handler.
template <class T>
vcl::TNotifyEvent Method(T* self, void (T::*handler)(vcl::TObject*)) {
  return [self, handler](vcl::TObject* sender) { (self->*handler)(sender); };
}

// A component of the stored form: owned by the form, named.
template <class C>
C* Component(vcl::TComponent* form, const char* name) {
  C* component = vcl::Create<C>(form);
  component->SetName(name);
  return component;
}

// A control of the stored form, placed on `parent` (client coordinates).
template <class C>
C* Control(vcl::TWinControl* parent, const char* name, int left, int top, int width, int height) {
  C* control = Component<C>(parent, name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace shell
