#pragma once
// Waiting for another connection's write on a folder's file.
#include <cstdint>
#include <functional>

namespace engine {

// A statement on a folder that meets another connection's write waits for it, at most
// BusyWaitMs (then TableBusy). The notice hears of a wait on the main thread once it has
// lasted BusyNoticeMs, and again at each further wait round, with the time waited so far.
inline constexpr int BusyWaitMs = 10000;
inline constexpr int BusyNoticeMs = 300;
void SetBusyWaitNotice(std::function<void(int waitedMs)> notice);
// The waits of the process so far: how many, and their time in milliseconds.
struct BusyWaitCounts {
    int64_t Waits = 0;
    int64_t Ms = 0;
};
BusyWaitCounts BusyWaits();

} // namespace engine
