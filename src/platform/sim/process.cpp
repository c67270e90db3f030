// Child processes on the simulated desktop: the test's stand-in answers in place of the program.
// Without a stand-in the desktop is a Windows machine without Office: Windows PowerShell in the
// system folder runs and fails (its scripts need Office), and every other program is not found.
#include "config/errors.h"
#include "config/text.h"
#include "platform/sim/core.h"

namespace win {

namespace {
sim::ChildOutcome default_outcome(const std::string& program) {
  if (text::to_lower(program) == "c:\\windows\\system32\\windowspowershell\\v1.0\\powershell.exe") {
    return sim::ChildOutcome{
        1, {}, "Retrieving the COM class factory failed: class not registered", false, false};
  }
  return sim::ChildOutcome{0, {}, {}, false, true};
}
}  // namespace

ChildProcessResult run_child_process(const std::string& program, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout) {
  auto core = sim::detail::current();
  sim::ChildCall call{program, arguments, timeout};
  std::function<sim::ChildOutcome(const sim::ChildCall&)> stand_in;
  {
    std::lock_guard lock(core->mutex);
    core->child_calls.push_back(call);
    stand_in = core->child_stand_in;
    core->note({{"event", "child"}, {"program", program}, {"arguments", arguments}});
  }
  const sim::ChildOutcome outcome = stand_in ? stand_in(call) : default_outcome(program);
  if (outcome.not_found) throw OsError("无法启动程序：" + program, "CreateProcessW", ERROR_FILE_NOT_FOUND);
  ChildProcessResult result;
  result.timed_out = outcome.hang;
  result.exit_code = outcome.hang ? 1 : outcome.exit_code;
  result.output = text::to_utf8(text::to_u32(outcome.output));
  result.errors = text::to_utf8(text::to_u32(outcome.errors));
  return result;
}

}  // namespace win

namespace sim {

void Desktop::set_child_process_stand_in(std::function<ChildOutcome(const ChildCall&)> stand_in) {
  std::lock_guard lock(core_->mutex);
  core_->child_stand_in = std::move(stand_in);
}

std::vector<ChildCall> Desktop::child_calls() const {
  std::lock_guard lock(core_->mutex);
  return core_->child_calls;
}

}  // namespace sim
