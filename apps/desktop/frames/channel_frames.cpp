// The protected channel's frames: the desktop writes them and the stand-in daemon reads them, so their
// code is a library of its own that both link.
#include "norvane/desktop/bootstrap/channel.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::bootstrap {
NORVANE_JSON_DEFINE(GrantFrame);
NORVANE_JSON_DEFINE(ProtectedInputFrame);
NORVANE_JSON_DEFINE(ReleaseFrame);
NORVANE_JSON_DEFINE(Ack);
}  // namespace norvane_desktop::bootstrap
