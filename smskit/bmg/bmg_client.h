// TBMGClient: the component an application uses to work with a BMG message gateway. Opening
// attaches the transport (TBMG), logs in with Params "USER" and "PASSWORD", reads the gateway's
// protocol version (Params "VERSION", ServerVersion as BCD) and, after AfterOpen, enables DCS
// reporting; closing logs out. Every command is checked against the gateway's version before
// anything is sent (Commands). A refusal raises EBMGError with the gateway's code and its Czech
// text, the code appended ("Profil nebyl nalezen (7021)").
//
// Received DELIVERED datagrams (automatic delivery, smRetrieveAut) are acknowledged at once on
// the transport's event thread and then reach OnRxCommand on the main thread; RetrieveItem turns
// their parameters into a TRetrieveItem.
//
// The passwords never reach a log: the log-in and change-of-password datagrams are logged with
// them masked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "smskit/bmg/bmg.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/string_list.h"

namespace smskit {

struct TCommandItem {
  std::uint8_t Code;
  const char* Name;
  std::uint16_t Version;   // minimum gateway version, BCD (1.10 is 0x0110)
  std::uint8_t Direction;  // bit 0: sent by the client, bit 1: sent by the gateway
};

inline constexpr std::uint8_t kBMGClient = 1;
inline constexpr std::uint8_t kBMGGateway = 2;

extern const std::array<TCommandItem, 32> Commands;

// The row of Commands with `code` that the client may send, or nullptr.
const TCommandItem* FindClientCommand(std::uint8_t code);
// A gateway version text ("1.14", "1.1", "2") as four BCD digits.
std::uint16_t BMGVersionFromText(std::string text);

// DTToValPer and ValPerToDT (duration in days to the relative validity-period code and back)
// are the routines of the TPDU codec, smskit/gsm/tpdu.h.

class TBMGClient : public TBMG {
 public:
  explicit TBMGClient(TComponent* AOwner = nullptr);
  ~TBMGClient() override;

  // Set by a successful smRetrieveAut, cleared by every successful log-in.
  bool AutoDelivery = false;

  void smSubmit(const std::string& destination, const std::string& text, std::uint8_t byte1 = 0,
                std::uint8_t byte2 = 0, std::uint8_t byte3 = 0, std::uint16_t word1 = 0, std::uint16_t word2 = 0);
  void smSubmitBin(const std::string& destination, const std::string& data, std::uint8_t byte1 = 0,
                   std::uint8_t byte2 = 0, std::uint8_t byte3 = 0, std::uint16_t word1 = 0, std::uint16_t word2 = 0);
  // The gateway's number on success; a NAK code of 3000 or below is returned, not raised.
  int smSubmitProfile(const std::string& profile, const std::string& text, std::uint8_t byte1 = 0,
                      std::uint8_t byte2 = 0, std::uint8_t byte3 = 0, std::uint16_t word1 = 0, std::uint16_t word2 = 0);
  int smSubmitProfileBin(const std::string& profile, const std::string& data, std::uint8_t byte1 = 0,
                         std::uint8_t byte2 = 0, std::uint8_t byte3 = 0, std::uint16_t word1 = 0,
                         std::uint16_t word2 = 0);
  // The next waiting message, or nullptr when none waits.
  std::unique_ptr<TRetrieveItem> smRetrieve();
  // Every waiting message, added to `collection`; items added before an error stay.
  void smRetrieveAll(TRetrieveItems& collection);
  int smCount();
  int smDeleteAll();
  void smRetrieveAut(bool enable);
  void smNewProfile(const std::string& profile, const std::string& number);
  void smDeleteProfile(const std::string& profile);
  void smCopyProfile(const std::string& profile, const std::string& secondProfile);
  void smAppendProfile(const std::string& profile, const std::string& secondProfile);
  void smGetProfiles(TStrings& list);
  void smNewUser(const std::string& profile, const std::string& number);
  void smDeleteUser(const std::string& profile, const std::string& number);
  bool smUserExists(const std::string& profile, const std::string& number);
  int smUserCount(const std::string& profile);
  void smGetUsers(const std::string& profile, TStrings& list);
  void smChangePassword(const std::string& newPassword);
  void smDCSEnable(std::uint8_t value);

 protected:
  void CheckVersion(std::uint8_t code) override;
  void DoAcknowledge(const std::string& text) override;
  void OpenConn() override;
  void CloseConn() override;
  void DoAfterOpen() override;

 private:
  // CheckLastNakError with the gateway's texts for `codes`.
  [[noreturn]] void RaiseNak(const std::vector<int>& codes);
  void Ack(std::uint8_t code, const TBMGParams& params, const std::vector<int>& codes);
  int SubmitProfile(std::uint8_t code, const TBMGParams& params);
};

}  // namespace smskit
