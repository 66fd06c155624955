#include "smskit/connect/connection.h"

#include "smskit/connect/connect_messages.h"

namespace smskit {

TConnection::TConnection(TComponent* AOwner) : TComponent(AOwner) {}

// Descendants that own a resource have closed it in their own destructor (CloseOnDestroy);
// here the descendant's CloseConn is already out of reach.
TConnection::~TConnection() = default;

void TConnection::SetActive(bool value) {
  const TComponentState state = GetComponentState();
  if (state.Contains(csReading)) {
    if (value) FStreamedActive = true;
    return;
  }
  if (value == GetActive()) return;
  const bool destroying = state.Contains(csDestroying);
  if (value) {
    DoBeforeOpen();
    try {
      OpenConn();
    } catch (...) {
      CloseConn();
      throw;
    }
    FActive = true;
    DoAfterOpen();
  } else {
    if (!destroying) DoBeforeClose();
    CloseConn();
    FActive = false;
    if (!destroying) DoAfterClose();
  }
}

void TConnection::CheckActive() const {
  if (!GetActive()) throw EConnectError(LoadMessage(sInactiveConnection));
}

void TConnection::CheckInactive() const {
  if (GetActive()) throw EConnectError(LoadMessage(sActiveConnection));
}

void TConnection::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(this);
}

void TConnection::DoBeforeClose() {
  if (BeforeClose) BeforeClose(this);
}

void TConnection::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
}

void TConnection::DoAfterClose() {
  if (AfterClose) AfterClose(this);
}

void TConnection::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

void TConnection::CloseOnDestroy() noexcept {
  Destroying();
  try {
    Close();
  } catch (...) {
    // Nothing sensible is left to report to: the object is going away.
  }
}

void TConnection::CloseSilently() {
  if (!GetActive()) return;
  CloseConn();
  FActive = false;
}

}  // namespace smskit
