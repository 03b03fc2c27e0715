// The first page in the real window under Xvfb, against the stand-in daemon started as the desktop starts
// it: what the page shows, what its controls change on disk, and its in-page confirmations.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/desktop/bridge/text_face.hpp"
#include "norvane/product_session/web_confirmation.hpp"
#include "page_fixture.hpp"
#include "window_test_support.hpp"

namespace norvane_desktop::bridge {

// What the tests wait for does happen: a loaded two-core machine running the sanitized desktop, its web
// engine and its daemon beside other tests can take tens of seconds for it.
const std::chrono::seconds window_test::default_wait{60};

namespace {

using norvane_product_session::web_confirmation::WebConfirmationPrompt;

using namespace page_test;
using PageWindow = PageFixture;

TEST_F(PageWindow, ShowsTheStartAndTheSnapshotOfTheStandIn) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(
      wait_for_value(shell(), "document.getElementById('content')?.dataset.startup ?? null", "\"ready\""),
      "\"ready\"");
  // The role the daemon gives itself is its own word: kept for support in the card's Details fold.
  EXPECT_EQ(wait_for_value(shell(),
                           "document.querySelector('#service > details.details-fold')?.textContent.includes("
                           "'standin') ?? null",
                           "true"),
            "true");
  ASSERT_TRUE(settled(shell()));
  EXPECT_EQ(evaluate(shell(), fact_text("service", "role")), "null");
  EXPECT_EQ(evaluate(shell(), fact_text("service", "gateway")), "\"Ready\"");
  EXPECT_EQ(evaluate(shell(), fact_text("service", "pending")), "\"None\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#service .muted')?.textContent ?? null"),
            "\"No agent plans yet.\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('catalog-error') === null"), "true");
  window_test::keep_screenshot(shell(), main_window_label, "page-window.png");
}

// The page names sans-serif alone for its text only where this system's fonts make that the same text as
// its list; Chinese keeps its list, whose own face comes before the generic one.
TEST_F(PageWindow, TheTextFaceDropsTheInterfaceFaceOnlyWhereFontconfigGivesTheSameFont) {
  ASSERT_NO_FATAL_FAILURE(open());
  const char* text_face =
      "(() => { const root = document.documentElement; const lang = root.lang; root.lang = '%s';"
      " const face = getComputedStyle(root).getPropertyValue('--font-text').trim(); root.lang = lang;"
      " return face; })()";
  const auto face_in = [&](const char* lang) {
    std::string script(text_face);
    script.replace(script.find("%s"), 2, lang);
    return evaluate(shell(), script);
  };
  const bool alone = interface_face_is_sans_serif(&fontconfig_face);
  EXPECT_EQ(face_in("en"), alone ? "\"sans-serif\"" : "\"system-ui, sans-serif\"");
  EXPECT_EQ(face_in("zh-CN"), "\"system-ui, \\\"Noto Sans CJK SC\\\", sans-serif\"");
}

TEST_F(PageWindow, AFailedStartShowsItsCodeAndTheRecoveryAdvice) {
  ASSERT_NO_FATAL_FAILURE(
      open([](lifecycle::startup::StartArguments&) -> lifecycle::startup::StartResult {
        return std::unexpected(bootstrap::StartFailure(bootstrap::StartFailureKind::daemon_storage_locked));
      }));
  EXPECT_EQ(
      wait_for_value(shell(), "document.getElementById('startup')?.dataset.state ?? null", "\"failed\""),
      "\"failed\"");
  ASSERT_TRUE(settled(shell()));
  // The code stands once, in small print, beside a sentence that says what went wrong.
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#startup [data-fact=\"code\"] .failure-code')?.textContent ?? null"),
            "\"DAEMON_STORAGE_LOCKED\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#startup [data-fact=\"code\"] [data-code-text]')?.textContent.includes('DAEMON_STORAGE_LOCKED') ?? null"),
            "false");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#startup [data-fact=cause]')?.textContent ?? null"),
            "\"The stored data is in use by another process.\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('open-recovery-folder')?.disabled ?? null"), "false");
  // The snapshot answers the recorded code rather than a generic one.
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('service-chip')?.dataset.code ?? null",
                           "\"DAEMON_STORAGE_LOCKED\""),
            "\"DAEMON_STORAGE_LOCKED\"");
  switch_language(shell(), "zh");
  EXPECT_EQ(
      wait_for_value(shell(), "document.querySelector('#startup [data-fact=cause]')?.textContent ?? null",
                     "\"存储数据正被其他进程使用。\""),
      "\"存储数据正被其他进程使用。\"");
  window_test::keep_screenshot(shell(), main_window_label, "page-failed-start.png");
}

TEST_F(PageWindow, ASocketPathTooLongIsShownWithItsCause) {
  // A home too long for the daemon's sockets under the data root, and no per-user runtime directory.
  const auto data = scratch(std::string(60, 'h'));
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const auto grant = data / identifier / "run" / "norvane" / "agent-grant-v1.sock";
  ASSERT_EQ(grant.native().size(), 126u);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(
      wait_for_value(shell(), "document.getElementById('startup')?.dataset.state ?? null", "\"failed\""),
      "\"failed\"");
  ASSERT_TRUE(settled(shell()));
  // The code stands once, in small print, beside a sentence that says what went wrong.
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#startup [data-fact=\"code\"] .failure-code')?.textContent ?? null"),
            "\"RESIDENT_ENDPOINT_INVALID\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#startup [data-fact=\"code\"] [data-code-text]')?.textContent.includes('RESIDENT_ENDPOINT_INVALID') ?? null"),
            "false");
  const auto cause = evaluate(shell(), fact_text("startup", "failure-cause"));
  ASSERT_TRUE(cause);
  EXPECT_NE(cause->find(grant.native() + " is 19 bytes too long"), std::string::npos) << *cause;
  window_test::keep_screenshot(shell(), main_window_label, "page-socket-path-too-long.png");
}

TEST_F(PageWindow, ChoosingALevelInThePageChangesTheSettingsFile) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "settings");
  // The revision is the desktop's bookkeeping: the page keeps it out of sight, on the section.
  const std::string revision = "document.getElementById('diagnostics')?.dataset.revision ?? null";
  ASSERT_EQ(wait_for_value(shell(), revision, "\"0\""), "\"0\"");
  ASSERT_EQ(evaluate(shell(), "document.getElementById('diagnostic-level').value"), "\"info\"");
  choose(shell(), "#diagnostic-level", "debug");
  EXPECT_EQ(wait_for_value(shell(), revision, "\"1\""), "\"1\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('diagnostic-level').value"), "\"debug\"");

  std::ifstream in(root() / "diagnostics" / "settings.json");
  ASSERT_TRUE(in) << (root() / "diagnostics" / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  const boost::json::value settings = boost::json::parse(text.str());
  EXPECT_EQ(settings.at("level"), "debug") << text.str();
  EXPECT_EQ(settings.at("revision").to_number<std::uint64_t>(), 1u) << text.str();
}

TEST_F(PageWindow, ConfirmationsRaisedByTheDesktopAreAnsweredByAClick) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto first = raise({"Replace the stored key?",
                            "The key of \"work\" is replaced.\nRequests use the new key at once.", "Replace", "Keep"});
  ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-message').textContent"),
            "\"The key of \\\"work\\\" is replaced.\\nRequests use the new key at once.\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-confirm').textContent"), "\"Replace\"");
  window_test::keep_screenshot(shell(), main_window_label, "page-confirmation.png");
  evaluate(shell(), "document.getElementById('confirmation-confirm').click()");
  ASSERT_TRUE(pump_until([&] { return first->has_value(); }));
  EXPECT_TRUE(**first);
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");

  const auto second = raise({"Remove the key?", "The key is removed.", "Remove", "Cancel"});
  ASSERT_TRUE(shows_confirmation("Remove the key?"));
  evaluate(shell(), "document.getElementById('confirmation-cancel').click()");
  ASSERT_TRUE(pump_until([&] { return second->has_value(); }));
  EXPECT_FALSE(**second);
}

// The exit an installed update asks for, or Quit, while one of the program's questions is open: the question
// is declined at once and the desktop ends, rather than holding its window open until the question's own
// window has run out.
TEST_F(PageWindow, AnExitWithAQuestionOpenDeclinesItAndEnds) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto answer = raise({"Replace the stored key?", "The key of \"work\" is replaced.", "Replace", "Keep"});
  ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
  const auto asked = std::chrono::steady_clock::now();
  application_->request_exit(0);
  application_->run();
  application_.reset();
  const auto taken = std::chrono::steady_clock::now() - asked;
  ASSERT_TRUE(answer->has_value());
  EXPECT_FALSE(**answer);
  // Half the question's window: far beyond a busy machine's exit, far short of the window itself.
  EXPECT_LT(taken, norvane_product_session::web_confirmation::answer_window / 2)
      << "the exit took " << std::chrono::duration_cast<std::chrono::seconds>(taken).count() << " s";
}

// A live agent check invoked from the page asks there first; the page's answer decides whether it runs.
TEST_F(PageWindow, ALiveAgentCheckAsksInThePageAndAnswersItsCompletion) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    const char* button;
    const char* expected;
  } cases[] = {
      {"confirmation-confirm",
       R"(["answered",{"accepted":true,"scope":"live","model_call":true,"state":"passed","call_count":2,)"
       R"("requested_call_count":2}])"},
      {"confirmation-cancel",
       R"(["answered",{"accepted":false,"scope":"live","model_call":false,"call_count":0,)"
       R"("requested_call_count":0}])"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.button);
    evaluate(
        shell(),
        "window.__checked = null; window.__NORVANE__.invoke('check_agent_live', {input: {agent_id: "
        "'agent_claude_default', language: 'en', scope: 'live', target: {context_id: 'ctx-claude', surface: "
        "'claude_cli', expected_applied_revision: 12, client_model_ids: ['model-a', 'model-b']}}}).then("
        "(value) => { window.__checked = ['answered', value]; }, "
        "(value) => { window.__checked = ['failed', value]; }); null");
    ASSERT_TRUE(shows_confirmation("Norvane · Verify model access"));
    EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-confirm').textContent"),
              "\"Run live check\"");
    EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-cancel').textContent"), "\"Cancel\"");
    evaluate(shell(), "document.getElementById('" + std::string(row.button) + "').click()");
    EXPECT_EQ(wait_for_value(shell(), "window.__checked", row.expected), row.expected);
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"),
              "true");
  }
}

// A restore of the agent's settings is asked in the page; cancelling it ends the preview before anything
// reaches the daemon's apply.
TEST_F(PageWindow, ARestoreOfAgentSettingsIsAskedInThePageAndCancellingAppliesNothing) {
  const auto request_log = base_ / "requests.log";
  setenv("NORVANE_STANDIN_REQUEST_LOG", request_log.c_str(), 1);
  struct LogCleared {
    ~LogCleared() { unsetenv("NORVANE_STANDIN_REQUEST_LOG"); }
  } cleared;
  ASSERT_NO_FATAL_FAILURE(open());
  evaluate(
      shell(),
      "window.__previewed = null; window.__NORVANE__.invoke('preview_agent_settings', {input: {language: "
      "'en', spec: {schema_version: {major: 2, minor: 0}, context_id: 'ctx-claude', model: {intent: "
      "'restore', restore_point_ref: 'rp-3'}, collaboration: {intent: 'keep'}, access_token: {intent: "
      "'keep'}}}}).then("
      "(value) => { window.__previewed = ['answered', value.mutation?.state ?? null]; }, "
      "(value) => { window.__previewed = ['failed', value]; }); null");
  ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-confirm').textContent"),
            "\"Apply change\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-cancel').textContent"), "\"Cancel\"");
  evaluate(shell(), "document.getElementById('confirmation-cancel').click()");
  const std::string expected = R"(["answered","cancelled_before_apply"])";
  EXPECT_EQ(wait_for_value(shell(), "window.__previewed", expected), expected);
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");
  std::ifstream log(request_log);
  const std::string requests{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_NE(requests.find("\"PreviewAgentConnectionRestore\""), std::string::npos) << requests;
  EXPECT_EQ(requests.find("\"ApplyAgentConnectionChange\""), std::string::npos) << requests;
  EXPECT_EQ(requests.find("\"ApplyAgentConnectionRestore\""), std::string::npos) << requests;
}

// The web process killed while a confirmation waits: the page is loaded again at once, reads the
// confirmation still pending, and its answer reaches the change that asked.
TEST_F(PageWindow, AKilledWebProcessBringsThePageBackWithItsConfirmation) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto answer = raise({"Replace the stored key?", "The key is replaced.", "Replace", "Keep"});
  ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
  evaluate(shell(), "window.__before = true");
  const auto processes = window_test::children_named("WebKitWebProces");
  ASSERT_FALSE(processes.empty());
  for (pid_t process : processes) ::kill(process, SIGKILL);
  // Loaded again without a dialog or a wait of its own; a new web process and the page load may take a
  // loaded machine a while.
  ASSERT_TRUE(pump_until(
      [&] {
        return shell().page_loaded(main_window_label) &&
               evaluate(shell(),
                        "[window.__before ?? false, document.documentElement.dataset.started ?? null]") ==
                   "[false,\"true\"]";
      },
      std::chrono::seconds(120)));
  ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
  EXPECT_FALSE(answer->has_value());
  evaluate(shell(), "document.getElementById('confirmation-confirm').click()");
  ASSERT_TRUE(pump_until([&] { return answer->has_value(); }));
  EXPECT_TRUE(**answer);
}

// The daemon gone, the page shows it on its own: its next quiet read of the service fails with the lost
// connection, the banner says the service stopped, and the Service card waits quietly under it.
TEST_F(PageWindow, TheDaemonsEndShowsWithoutARefresh) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string authority = fact_text("service", "trusted-authority");
  ASSERT_EQ(wait_for_value(shell(), authority, "\"Connected\""), "\"Connected\"");
  const auto daemons = window_test::children_named("norvaned");
  ASSERT_EQ(daemons.size(), 1u);
  ::kill(daemons.front(), SIGKILL);
  EXPECT_EQ(evaluate(shell(), "document.hidden"), "false");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('service').dataset.status", "\"failed\""),
            "\"failed\"");
  EXPECT_TRUE(wait_for(shell(), "#service-banner[data-reason=\"banner_service_stopped\"]"));
  const auto detail =
      evaluate(shell(), "document.querySelector('#service [data-kind=\"service_wait\"]')?.dataset.detail ?? null");
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->find("transport_unavailable") != std::string::npos ||
              detail->find("RESIDENT_RESTART_REQUIRED") != std::string::npos)
      << *detail;
}

// A page that tries to leave for another origin stays where it is, and the desktop's confirmations still
// reach it.
TEST_F(PageWindow, AConfirmationStillReachesThePageAfterItTriedToLeave) {
  ASSERT_NO_FATAL_FAILURE(open());
  // The engine answers a new window asked for without the user's gesture with none; the navigation goes to
  // the shell, whose refusal is the chance to leave taken. (A port the engine blocks of its own, such as 9,
  // would never reach the shell.)
  const auto refused = shell().refused_navigations_for_testing(main_window_label);
  EXPECT_EQ(evaluate(shell(), "window.open('http://127.0.0.1:8/', '_blank') === null"), "true");
  evaluate(shell(), "location.href = 'http://127.0.0.1:8/'; null");
  ASSERT_TRUE(pump_until([&] { return shell().refused_navigations_for_testing(main_window_label) > refused; }));
  EXPECT_EQ(evaluate(shell(), "location.href.startsWith('norvane://localhost/')"), "true");
  const auto answer = raise({"Replace the stored key?", "The key is replaced.", "Replace", "Keep"});
  ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
  evaluate(shell(), "document.getElementById('confirmation-confirm').click()");
  ASSERT_TRUE(pump_until([&] { return answer->has_value(); }));
  EXPECT_TRUE(**answer);
}

TEST_F(PageWindow, AnAnswerNobodyWaitsForShowsTheExpiryTextInTheDocumentLanguage) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string id = "confirmation/" + std::string(64, 'a');
  // A request with a member too many is never shown; the well-formed one after it is.
  evaluate(shell(),
           "window.__NORVANE__.emit('norvane-web-confirmation', {schema: 'norvane.web-confirmation/v1', "
           "confirmation_id: 'confirmation/" +
               std::string(64, 'b') +
               "', title: 'Extra', message: 'm', confirm_label: 'OK', cancel_label: 'No', extra: 1})");
  evaluate(shell(),
           "window.__NORVANE__.emit('norvane-web-confirmation', {schema: 'norvane.web-confirmation/v1', "
           "confirmation_id: '" +
               id +
               "', title: 'Gone', message: 'Nobody waits.', confirm_label: 'OK', cancel_label: 'Close'})");
  ASSERT_TRUE(shows_confirmation("Gone"));
  evaluate(shell(), "document.getElementById('confirmation-confirm').click()");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-message').textContent",
                           "\"This confirmation expired. Return to the original action and try again.\""),
            "\"This confirmation expired. Return to the original action and try again.\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-confirm') === null"), "true");
  switch_language(shell(), "zh");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-message').textContent",
                           "\"这项确认已失效，请返回原操作后重试。\""),
            "\"这项确认已失效，请返回原操作后重试。\"");
  evaluate(shell(), "document.getElementById('confirmation-cancel').click()");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");
}

TEST_F(PageWindow, TheTitleBarAndTheQuitButtonReachTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Shared with the command's body, which the application keeps after this test's frame is gone.
  const auto double_clicks = std::make_shared<std::atomic<int>>(0);
  application_->dispatcher().bind("perform_titlebar_double_click", [double_clicks](const CommandCall&) {
    ++*double_clicks;
    return Answer{true, nullptr};
  });
  const auto press = [&](int detail, std::string_view target) {
    evaluate(shell(), "document.querySelector('" + std::string(target) +
                          "').dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, detail: " +
                          std::to_string(detail) + "}))");
  };
  press(2, "#title-bar .app-name");
  ASSERT_TRUE(pump_until([&] { return double_clicks->load() == 1; }));
  // A single press moves the window instead; a press on the bar's own button is the button's. The page asks
  // for what a press does while it handles the press, so the commands it sent meanwhile tell.
  const std::string request = boost::json::serialize(boost::json::value(bridge_request_event));
  evaluate(shell(), "window.__sent = []; window.addEventListener(" + request +
                        ", (e) => { if (typeof e.detail === 'string') window.__sent.push(e.detail.split('\\n')[1]); });"
                        " null");
  press(1, "#title-bar .app-name");
  press(2, "#quit");
  EXPECT_EQ(evaluate(shell(), "[window.__sent.includes('plugin:window|start_dragging'), "
                              "window.__sent.includes('perform_titlebar_double_click')]"),
            "[true,false]");
  EXPECT_EQ(double_clicks->load(), 1);

  evaluate(shell(), "document.getElementById('quit').click()");
  ASSERT_TRUE(pump_until([&] { return application_->state().startup->exit_requested.load(); }));
  EXPECT_EQ(application_->run(), 0);
}

// The file chooser dialog on screen, if any.
GtkWidget* shown_file_chooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(each->data) && gtk_widget_get_visible(GTK_WIDGET(each->data))) {
      found = GTK_WIDGET(each->data);
    }
  }
  g_list_free(windows);
  return found;
}

// The save dialog of the decision API contract, as the page opens it: the shell's own file chooser over the
// main window, suggesting the contract's file name under its one filter; closing it writes nothing.
TEST_F(PageWindow, TheContractsSaveDialogIsTheRealChooserAndClosingItCancels) {
  ASSERT_NO_FATAL_FAILURE(open());
  evaluate(shell(),
           "window.__saved = null; window.__NORVANE__.invoke('save_classifier_openapi').then("
           "(value) => { window.__saved = ['answered', value]; }, "
           "(value) => { window.__saved = ['failed', value]; }); null");
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(pump_until([&] { return (chooser = shown_file_chooser()) != nullptr; }));
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(file_chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  gchar* name = gtk_file_chooser_get_current_name(file_chooser);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "norvane-decision.openapi.json");
  g_free(name);
  GSList* filters = gtk_file_chooser_list_filters(file_chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "OpenAPI JSON");
  g_slist_free(filters);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
  EXPECT_NE(gtk_window_get_transient_for(GTK_WINDOW(chooser)), nullptr);
  // The page still waits for its answer while the dialog is open.
  EXPECT_EQ(evaluate(shell(), "window.__saved"), "null");

  gtk_window_close(GTK_WINDOW(chooser));
  EXPECT_EQ(wait_for_value(shell(), "window.__saved", R"(["answered","cancelled"])"),
            R"(["answered","cancelled"])");
  EXPECT_FALSE(std::filesystem::exists(base_ / "home" / "norvane-decision.openapi.json"));
}

// Quitting with the dialog still open closes it: the waiting command ends, and so does the application.
TEST_F(PageWindow, AnOpenSaveDialogDoesNotHoldTheApplicationsEnd) {
  ASSERT_NO_FATAL_FAILURE(open());
  evaluate(shell(), "window.__NORVANE__.invoke('save_classifier_openapi'); null");
  ASSERT_TRUE(pump_until([] { return shown_file_chooser() != nullptr; }));
  application_->request_exit(0);
  EXPECT_EQ(application_->run(), 0);
  application_.reset();
}

// Text of the page outside the program's and the daemon's own strings that reads as English: words of
// Latin letters other than the names kept in every language.

// The shell: the navigation column moves between areas through the History API without loading the page
// again and the history goes back; the language and the theme switch in place; the content policy refuses
// nothing on the way.
TEST_F(PageWindow, TheNavigationColumnMovesBetweenAreasWithoutALoad) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(
      wait_for_value(shell(), "document.getElementById('service')?.dataset.status ?? null", "\"ready\""),
      "\"ready\"");
  ASSERT_TRUE(settled(shell()));
  evaluate(shell(), "window.__kept = true");
  const std::string current =
      "document.querySelector('#navigation a[aria-current=page]')?.dataset.area ?? null";
  EXPECT_EQ(evaluate(shell(), current), "\"home\"");
  // The chip says the service's state in words; the daemon's role for itself is no word of the page.
  EXPECT_EQ(evaluate(shell(), "document.getElementById('service-chip')?.textContent ?? null"), "\"Ready\"");
  window_test::keep_screenshot(shell(), main_window_label, "shell-home-en.png");

  go_to(shell(), "settings");
  EXPECT_EQ(evaluate(shell(), "[location.pathname, document.getElementById('diagnostics') !== null]"),
            R"(["/settings",true])");
  EXPECT_EQ(evaluate(shell(), current), "\"settings\"");
  choose(shell(), "#theme", "dark");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.theme"), "\"dark\"");
  choose(shell(), "#language", "zh");
  EXPECT_EQ(wait_for_value(shell(), "document.querySelector('#navigation a[data-area=settings]').textContent",
                           "\"设置\""),
            "\"设置\"");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.lang"), "\"zh-CN\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "shell-settings-zh.png");

  evaluate(shell(), "history.back()");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('content').dataset.area", "\"home\""),
            "\"home\"");
  EXPECT_EQ(evaluate(shell(), "[window.__kept ?? false, location.pathname]"), R"([true,"/index.html"])");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "shell-home-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

// The language and theme the document has applied.
const std::string applied_language_and_theme =
    "[document.documentElement.lang, document.documentElement.dataset.theme ?? null]";

// The page's own settings are kept in the private web data folder: set, the application ended and created
// again on the same data root, they apply from the start.
TEST_F(PageWindow, TheLanguageAndThemeSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(evaluate(shell(), applied_language_and_theme), R"(["en","system"])");
  go_to(shell(), "settings");
  choose(shell(), "#theme", "dark");
  choose(shell(), "#language", "zh");
  ASSERT_EQ(evaluate(shell(), applied_language_and_theme), R"(["zh-CN","dark"])");
  quit();

  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(evaluate(shell(), applied_language_and_theme), R"(["zh-CN","dark"])");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#navigation a[data-area=home]').textContent"),
            "\"首页\"");
}

// A data root reached through a link is not private: the service is refused, the web engine keeps nothing
// on disk, and the language and theme chosen are gone once the application is created again.
TEST_F(PageWindow, AnEphemeralStoreStartsFromTheDefaults) {
  const auto linked = base_ / "linked";
  std::filesystem::create_directory_symlink(scratch("real"), linked);
  setenv("XDG_DATA_HOME", linked.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('content').dataset.startup", "\"failed\""),
            "\"failed\"");
  go_to(shell(), "settings");
  choose(shell(), "#theme", "dark");
  choose(shell(), "#language", "zh");
  ASSERT_EQ(evaluate(shell(), applied_language_and_theme), R"(["zh-CN","dark"])");
  quit();

  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(evaluate(shell(), applied_language_and_theme), R"(["en","system"])");
  EXPECT_FALSE(std::filesystem::exists(linked / "ai.norvane.desktop" / "web"));
}

}  // namespace
}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
