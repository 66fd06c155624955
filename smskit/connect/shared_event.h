// An event slot that one thread may replace while another raises it: a protocol client swaps a
// transport's receive handler while the transport's event thread may be delivering. Raising
// copies the handler under a small lock and calls the copy outside it, so a handler may replace
// the slot (or raise other events) from within.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>

namespace smskit {

template <class F>
class TSharedEvent {
 public:
  TSharedEvent() = default;
  TSharedEvent(const TSharedEvent&) = delete;

  TSharedEvent& operator=(F handler) {
    {
      std::lock_guard<std::mutex> hold(FMutex);
      FHandler.swap(handler);
    }
    return *this;  // the replaced handler is released outside the lock
  }
  TSharedEvent& operator=(std::nullptr_t) { return *this = F(); }
  TSharedEvent& operator=(const TSharedEvent& other) { return *this = other.Get(); }

  // The handler installed now (to save it and restore it later).
  F Get() const {
    std::lock_guard<std::mutex> hold(FMutex);
    return FHandler;
  }
  operator F() const { return Get(); }  // NOLINT: saving a slot reads as a plain copy
  explicit operator bool() const {
    std::lock_guard<std::mutex> hold(FMutex);
    return static_cast<bool>(FHandler);
  }

  // Calls the handler installed at this moment, if any. (A named call rather than operator():
  // a callable slot would be taken for a handler itself when copied into a std::function.)
  template <class... Args>
  void Call(Args&&... args) const {
    F handler = Get();
    if (handler) handler(std::forward<Args>(args)...);
  }

 private:
  mutable std::mutex FMutex;
  F FHandler;
};

}  // namespace smskit
