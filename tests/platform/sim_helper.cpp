// A second process of the simulated build, started by the platform tests.
//   sim_helper contend MUTEX EVENT  exits 0 after signalling EVENT when MUTEX already existed,
//                                   1 when it created MUTEX itself, 2 on failure
//   sim_helper session              runs the REVIVOV_SIM_SCRIPT session to its end and exits 0
#include <cstring>
#include <string>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "contend" && argc == 4) {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, win::to_utf16(argv[2]).c_str());
    const win::DWORD error = win::GetLastError();
    if (mutex == nullptr) return 2;
    int status = 1;
    if (error == win::ERROR_ALREADY_EXISTS) {
      win::HANDLE event = win::CreateEventW(nullptr, 0, 0, win::to_utf16(argv[3]).c_str());
      status = event != nullptr && win::SetEvent(event) ? 0 : 2;
      if (event != nullptr) win::CloseHandle(event);
    }
    win::CloseHandle(mutex);
    return status;
  }
  if (mode == "session") return sim::wait_for_scripted_session() ? 0 : 3;
  return 64;
}
