// The open-file dialog.
#pragma once

#include <string>

#include "platform/vcl/classes.h"

namespace vcl {

// Bits to be combined with |: ofHideReadOnly | ofFileMustExist is 4 + 4096 = 4100.
enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0,
  ofHideReadOnly = 1u << 2,
  ofFileMustExist = 1u << 12,
};
enum class TFileEditStyle { fsEdit, fsComboBox };

// Carries the settings to the backend and the chosen path back. The setters only store their
// values; nothing is checked or shown before Execute passes this object on.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  // "Description|pattern;pattern|Description|pattern..."
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  unsigned Options() const { return options_; }
  // Replaces the whole set, including the default ofHideReadOnly. To add one option, pass
  // Options() | option.
  void SetOptions(unsigned options) { options_ = options; }
  TFileEditStyle FileEditStyle() const { return editStyle_; }
  void SetFileEditStyle(TFileEditStyle style) { editStyle_ = style; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(std::string dir) { initialDir_ = std::move(dir); }
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(std::string ext) { defaultExt_ = std::move(ext); }
  // The full path of the chosen file.
  const std::string& FileName() const { return fileName_; }
  // The path has no other writer, so a backend returns the user's choice through this call before
  // ExecuteOpenDialog returns true.
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  // Shows the dialog; true when the user confirmed a file.
  bool Execute();

 private:
  std::string title_;
  std::string filter_;
  unsigned options_ = ofHideReadOnly;
  TFileEditStyle editStyle_ = TFileEditStyle::fsEdit;
  std::string initialDir_;
  std::string defaultExt_;
  std::string fileName_;
};

}  // namespace vcl
