#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/desktop/bridge/dispatcher.hpp"

// The page's road into the desktop. Each window has its own content manager with the page's scripts (the
// bridge's half in the page's world and the plug-in scripts) and, in the shell's own script world only, the
// bridge's other half and the message handler it posts to (`GtkShell::new_content_manager`). A message is one
// short string, read here before anything of it is copied past its limit, and replied to before the handler
// returns; a command that passed the permission check runs as a task and its answer is handed over later, by
// the ticket the message came with, evaluated into the shell's world of whatever page the window then shows
// (`GtkShell::on_message`, `GtkShell::hand_over_answer`). The plug-ins that act on the window itself (the
// clipboard, the theme, dragging) answer at once on the main loop (`GtkShell::run_plugin`).
namespace norvane_desktop::bridge::gtk {

// The script that hands a command's answer to the bridge's script in the shell's world, by the ticket its
// message came with: a call with the ticket, whether it succeeded and the answer's JSON text as literals.
std::string late_answer_script(std::string_view ticket, const Answer& answer);

// The same answer's ticket and text as the arguments of a call of `bridge_late_answer` (a floating variant,
// in its serialised form), so that the engine takes the text as a string without reading a script as long
// as the answer; none when the text is not UTF-8. The engine takes no reference of its own: the caller sinks
// and releases it, and its bytes are wiped then.
GVariant* late_answer_arguments(std::string_view ticket, const Answer& answer);

// A command as the page's bridge posts it: one string, its ticket, a newline, the command's name, a newline
// and its JSON arguments. None for anything else (an object, a Blob, a number), for a string without a
// ticket and for one longer than a ticket, a name and `limit` bytes of arguments, whose length is looked at
// before any of it is copied. The arguments are held in a buffer that wipes itself, and the engine's UTF-8
// copy is wiped before it is released.
struct PostedCommand {
  std::string ticket;
  std::string key;
  std::shared_ptr<bootstrap::FrameBuffer> body;
};

std::optional<PostedCommand> read_message(JSCValue* message, std::size_t limit);

}  // namespace norvane_desktop::bridge::gtk
