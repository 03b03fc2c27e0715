#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

// The shell's own dialogs, native so that they show over a page that is busy or gone. The close button first
// asks the page whether it holds unsaved work, within a limit, and asks the user with the page's own words
// when it does; a page that cannot answer or answers late never keeps its window open. A page whose web
// process keeps ending is not loaded again and again: the user is asked to load it once more or quit. The
// save dialog answers its caller exactly once, and all of them close when the application ends. The page's
// own script dialogs (alert, confirm, prompt, the question before unloading) are never shown: each is
// answered at once as its dismissal.
namespace norvane_desktop::bridge::gtk {

// The page's question before it is left with unsaved work, in its own language.
struct LeaveQuestion {
  std::string title;
  std::string message;
  std::string stay;
  std::string leave;
};

// The longest texts of a question, in UTF-16 units as the page counts them: well above the page's own
// words (a message names at most three forms), far below what would hold the window while it is laid out.
inline constexpr std::size_t leave_title_limit = 200;
inline constexpr std::size_t leave_message_limit = 1000;
inline constexpr std::size_t leave_button_limit = 60;

// The question as the page answered it; nothing when it holds no unsaved work or answered something else
// (a member missing, empty, longer than its limit, not a string or not UTF-8).
std::optional<LeaveQuestion> leave_question_of(JSCValue* value);

}  // namespace norvane_desktop::bridge::gtk
