#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "norvane/desktop/native_diagnostics.hpp"
#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/diagnostics/runtime.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The desktop's handle on its own diagnostic log: the runtime, the folder it writes under and the session
// id the daemon's log names as its parent. One lives for the whole process, made first thing at set-up;
// the diagnostics commands work on clones of it from the blocking pool.
namespace norvane_desktop::lifecycle::diagnostics {

namespace codec = norvane_domain::json::codec;
using norvane_diagnostics::error::StableErrorCode;
using norvane_diagnostics::level::DiagnosticLevel;
using norvane_diagnostics::runtime::DiagnosticRuntime;

struct SettingsView {
  std::uint64_t revision = 0;
  DiagnosticLevel level = DiagnosticLevel::info;
  std::optional<StableErrorCode> error;
  friend bool operator==(const SettingsView&, const SettingsView&) = default;
};
NORVANE_JSON_RECORD(SettingsView, "SettingsView", codec::strict, codec::field("revision", &SettingsView::revision),
                    codec::field("level", &SettingsView::level),
                    codec::field("error", &SettingsView::error).omit_none());

enum class DiagnosticStatusSchema : std::uint8_t { v1 };
NORVANE_JSON_ENUM(DiagnosticStatusSchema, "DiagnosticStatusSchema", codec::strings_only,
                  {DiagnosticStatusSchema::v1, "norvane.diagnostic-status/v1"});

struct DiagnosticStatusV1 {
  DiagnosticStatusSchema schema = DiagnosticStatusSchema::v1;
  SettingsView settings;
  bool logs_directory_available = false;
  // The log folder as the page names it to the user ("~" for the home folder); none when there is none.
  std::optional<std::string> logs_directory;
  friend bool operator==(const DiagnosticStatusV1&, const DiagnosticStatusV1&) = default;
};
NORVANE_JSON_RECORD(DiagnosticStatusV1, "DiagnosticStatusV1", codec::strict,
                    codec::field("schema", &DiagnosticStatusV1::schema),
                    codec::field("settings", &DiagnosticStatusV1::settings),
                    codec::field("logs_directory_available", &DiagnosticStatusV1::logs_directory_available),
                    codec::field("logs_directory", &DiagnosticStatusV1::logs_directory).omit_none());

// The argument of the level change: both members required, nothing else; also the two-element array form.
struct SetDiagnosticLevelInput {
  std::uint64_t expected_revision = 0;
  DiagnosticLevel level = DiagnosticLevel::info;
};
NORVANE_JSON_RECORD(SetDiagnosticLevelInput, "SetDiagnosticLevelInput", codec::strict,
                    codec::field("expected_revision", &SetDiagnosticLevelInput::expected_revision),
                    codec::field("level", &SetDiagnosticLevelInput::level));

// Reveals a folder in the file manager; false when that could not be started.
using FolderOpener = std::function<bool(const std::filesystem::path&)>;

// The system opener, started with the folder as its only argument.
bool open_in_file_manager(const std::filesystem::path& folder);

// A folder as a person reads it: "~" in place of the home folder when it lies beneath it (the home folder
// only when absolute), else the whole path.
std::string shown_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home);

class DiagnosticsState {
 public:
  // Never fails: without a root, or when the arming fails, the runtime settles without files and says why
  // in `status`.
  // `inherited_records`: what the program's previous image could not write before a restart, written first.
  static DiagnosticsState start(const std::optional<std::filesystem::path>& root,
                                std::string inherited_records = {});
  // Over a runtime made elsewhere, writing under `logs_directory` (empty when there is none). The folder is
  // shown to the user beneath the home folder HOME names now.
  DiagnosticsState(std::filesystem::path logs_directory, DiagnosticRuntime runtime,
                   std::optional<norvane_diagnostics::identity::SessionId> session,
                   FolderOpener open_folder = open_in_file_manager);

  DiagnosticStatusV1 status() const;
  // Saves the level when `expected_revision` is the stored one, then applies it to this process at once.
  std::expected<DiagnosticStatusV1, StableErrorCode> set_level(std::uint64_t expected_revision,
                                                               DiagnosticLevel level) const;
  std::expected<void, StableErrorCode> open_log_directory() const;
  // What a daemon start needs to put the daemon's log beside the desktop's.
  native_diagnostics::NativeDiagnostics startup() const;
  // At the final exit: what is queued goes to disk, then the log's threads end.
  void shutdown() const;
  // The same before a restart: gives what the disk did not take, for the next image to write.
  std::string shutdown_handing_over() const;

  const std::filesystem::path& logs_directory() const;
  const DiagnosticRuntime& runtime() const;
  const std::optional<norvane_diagnostics::identity::SessionId>& session() const;

 private:
  struct Inner {
    std::filesystem::path logs_directory;
    std::string shown_directory;
    mutable DiagnosticRuntime runtime;
    std::optional<norvane_diagnostics::identity::SessionId> session;
    FolderOpener open_folder;
  };
  std::shared_ptr<const Inner> inner_;
};

// The code's text, as the diagnostics commands fail with it.
std::string diagnostics_failure(StableErrorCode code);

}  // namespace norvane_desktop::lifecycle::diagnostics
