// A cleanup that runs when its scope ends, normally or by an exception.
#pragma once

#include <utility>

namespace smskit {

template <class F>
class TFinally {
 public:
  explicit TFinally(F f) : f_(std::move(f)) {}
  ~TFinally() { f_(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F f_;
};

}  // namespace smskit
