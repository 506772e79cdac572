// The program's part in the desktop's session management (XSMP, through Qt,
// joined where SESSION_MANAGER reaches a manager): asked whether the session
// may end, it agrees at once; it asks not to be started again by session
// restore, since its autostart entry starts it at login and a restored copy
// beside that one would be a second gadget; and when the manager says the
// session ends, the layer's loop ends, so the program exits with status 0.
#pragma once

#include <QObject>

namespace qtbackend {

class TSessionParticipant : public QObject {
 public:
  TSessionParticipant();
  ~TSessionParticipant() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qtbackend
