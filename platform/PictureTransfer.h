#pragma once
// How the window's pictures reach an X server. Through shared memory (MIT-SHM) Qt's backing
// store must not paint pixels the server may still be reading from an earlier put: a repaint
// that touches any pixel put since Qt last waited for the server makes it wait again, a round
// trip and a wake-up of its own (QXcbBackingStoreImage::preparePaint). Every tick repaints
// where the car just was, so that was one round trip per repaint. Sent through the connection
// instead, the pixels go into a server-side copy of the picture and nothing is waited for; a
// repaint of a few thousand pixels costs less that way, and an expose is a copy on the server.

namespace quenlith {

// Has the X connection Qt opens next send the pictures through the connection rather than
// shared memory, unless the caller's environment already decides it (QT_XCB_NO_MITSHM set to
// anything, even empty, turns shared memory off). Call before the application object exists;
// other platforms never read it.
void SendPicturesThroughTheConnection();

}  // namespace quenlith
