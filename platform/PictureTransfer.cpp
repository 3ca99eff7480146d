#include "PictureTransfer.h"

#include <cstdlib>

namespace quenlith {

void SendPicturesThroughTheConnection() {
  // Qt reads it once, as it opens the connection, and asks only whether it is set; a value the
  // caller set is kept (overwrite 0).
  setenv("QT_XCB_NO_MITSHM", "1", 0);
}

}  // namespace quenlith
