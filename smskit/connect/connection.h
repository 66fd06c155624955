// TConnection: the open/close base of every component that can be opened and closed.
//
// `Active` is changed only through `SetActive` (or `Open`/`Close`), which wraps the descendant's
// `OpenConn`/`CloseConn` in the before/after events. A failed `OpenConn` is always followed by
// `CloseConn`, so `CloseConn` must cope with a partial open. While the component is being read
// from a stored form, setting `Active` only remembers the wish; `Loaded` carries it out.
//
// Destruction: a C++ base destructor cannot reach the descendant's `CloseConn` any more, so every
// class that overrides `CloseConn` calls `CloseOnDestroy()` at the start of its own destructor.
// It closes without the close events; the base destructors then find the connection closed.
#pragma once

#include <atomic>
#include <functional>

#include "smskit/connect/errors.h"
#include "smskit/platform/classes.h"

namespace smskit {

class TConnection;

using TConnectionNotifyEvent = std::function<void(TConnection* DataSet)>;

class TConnection : public TComponent {
 public:
  explicit TConnection(TComponent* AOwner = nullptr);
  ~TConnection() override;

  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  bool GetActive() const { return FActive.load(); }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // Raise EConnectError "Connection is inactive" / "Connection is active".
  void CheckActive() const;
  void CheckInactive() const;

  TConnectionNotifyEvent BeforeOpen;
  TConnectionNotifyEvent BeforeClose;
  TConnectionNotifyEvent AfterOpen;
  TConnectionNotifyEvent AfterClose;

 protected:
  virtual void OpenConn() = 0;
  virtual void CloseConn() = 0;
  virtual void DoBeforeOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterOpen();
  virtual void DoAfterClose();

  void Loaded() override;

  // For destructors of classes that override CloseConn: marks the component as being destroyed
  // and closes it (CloseConn without the close events). An error while closing is swallowed, as
  // a destructor must not throw.
  void CloseOnDestroy() noexcept;

  // Runs CloseConn, if open, and marks the connection inactive without raising the close events
  // (used when a descendant must drop its resource to change a setting, e.g. the log file name).
  void CloseSilently();

 private:
  // Read without a lock by loggers on any thread while another thread opens or closes.
  std::atomic<bool> FActive{false};
  bool FStreamedActive = false;
};

}  // namespace smskit
