// TGSM's message operations: send, read, list and delete messages, the preferred storage and the
// identification of the device (GSM 07.05 §3.3-3.5, GSM 07.07 §5.1-5.4).
#include <cctype>

#include "smskit/gsm/gsm.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_commands.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/clock.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {
namespace {

// A storage name the device can take as a parameter: "SM", "ME", "MT", ... with or without quotes.
bool IsStorageName(const std::string& s) {
  std::string_view name = s;
  // Only a matching pair of quotes is stripped. "SM" in quotes leaves SM and passes, while
  // "SM";+CFUN=0 keeps its quotes and fails the letter-and-digit test below, so no second command
  // can ride along.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

int TGSM::SendSMS(TSMS2& sms) {
  auto* submit = dynamic_cast<TSMSSubmit*>(&sms);
  if (submit == nullptr && dynamic_cast<TSMSCommand*>(&sms) == nullptr) GSMErrorFmt(sSMSTypeNotSupported);
  CheckActive();
  const TGSMEquipmentInfo& quirks = GSMEquipmentInfo(FEquipment);
  TStringList answer;
  if (FSMSFormat == kSMSFormatText) {
    if (submit == nullptr) GSMErrorFmt(sSMSTypeNotSupported);
    // Builds and checks both commands before the first is sent.
    const TTextSubmit text = BuildTextSubmit(FEquipment, *submit);
    CheckAT(SendATCommand(text.CSMP, atfResultOK));
    const int recTimeout = GetRecTimeout();
    TFinally restore([&] { SetRecTimeout(recTimeout); });
    if (quirks.SendRecTimeout != 0) SetRecTimeout(static_cast<int>(quirks.SendRecTimeout));
    CheckAT(SendATCommand(text.CMGS, atfResultOK | atfAnswer | atfResult | atfTwoStage | atfFilter, &answer));
  } else {
    // The PDU is written for this device (with or without the service-centre field).
    const TGSMLink* link = sms.GSM;
    TFinally relink([&] { sms.GSM = link; });
    sms.GSM = this;
    const std::string command = Format("AT+CMGS=%d>%s", GetCMGLength(sms), sms.GetPDU());
    CheckAT(SendATCommand(command, atfResultOK | atfAnswer | atfResult | atfTwoStage | atfFilter, &answer));
  }
  if (quirks.SendPause != 0) Pause(quirks.SendPause);
  // "+CMGS: <mr>[,<scts>]" (GSM 07.05 §3.5.1), the name taken off by the filter.
  int mr = -1;
  if (answer.GetCount() > 0 && (!TryStrToInt(TParamReader(answer[0]).Next(), mr) || mr < 0 || mr > 255)) mr = -1;
  return mr;
}

std::unique_ptr<TSMS2> TGSM::ReadSMS(int index, int& status) {
  CheckActive();
  if (index < 0) GSMErrorFmt(sBadMessageIndex, index);
  const unsigned pause = GSMEquipmentInfo(FEquipment).ReadPause;
  TFinally wait([pause] {
    if (pause != 0) Pause(pause);
  });
  TStringList answer;
  CheckAT(SendATCommand(Format("AT+CMGR=%d", index), atfResultOK | atfAnswer, &answer, 1));
  return ParseCMGR(this, FSMSFormat, answer, status);
}

std::unique_ptr<TSMS2> TGSM::ReadSMS(int index) {
  int status = -1;
  return ReadSMS(index, status);
}

void TGSM::DeleteSMS(int index) {
  CheckActive();
  if (index < 0) GSMErrorFmt(sBadMessageIndex, index);
  CheckAT(SendATCommand(Format("AT+CMGD=%d", index), atfResultOK, nullptr, 1));
}

TSMSList TGSM::GetSMSList(int filter) {
  CheckActive();
  const std::string command = CMGLCommand(FEquipment, FSMSFormat, filter);
  TStringList answer;
  if (GSMEquipmentInfo(FEquipment).EmptyListIsError)
    SendATCommand(command, atfResultOK | atfAnswer | atfErrorEnds, &answer, 1);  // ERROR: nothing listed
  else
    CheckAT(SendATCommand(command, atfResultOK | atfAnswer, &answer));
  TSMSList list = ParseCMGL(this, FSMSFormat, answer);
  if (FSMSFormat == kSMSFormatText) {
    // One entry that cannot be read says so; the others are read all the same.
    for (TSMSListEntry& entry : list) {
      if (!entry.Error.empty()) continue;
      try {
        entry.SMS = ReadSMS(entry.Index);
      } catch (const Exception& e) {
        if (Stopped()) throw;
        entry.Error = e.what();
      }
    }
  }
  return list;
}

void TGSM::Setmem1(const std::string& storage) {
  // The comparison is exact, so SM with and without quotes count as different names.
  if (storage == FStorageName) return;
  if (!IsStorageName(storage)) GSMErrorFmt(sBadStorageName, storage);
  FStorageName = storage;
  if (GetActive()) CheckAT(SendATCommand("AT+CPMS=" + storage, atfResultOK));
}

std::string TGSM::GetMEId(int index) {
  // Index 0 is refused although the table has that slot; valid indexes run from 1 to size - 1.
  if (index < 1 || index >= static_cast<int>(MEIdCommands.size())) GSMErrorFmt(sBadMEIdIndex, index);
  const bool inactive = !GetActive();
  if (inactive) {
    // Without a session, each call asks the device afresh: two calls for index 2 send AT+CGMM
    // twice.
    FMEIdCache.Clear();
    OpenComDevice();
  }
  // Set up after the open, so it closes only a port this call has taken, also on the early return
  // below.
  TFinally release([&] {
    if (inactive) CloseComDevice(true);
  });
  const std::string command = MEIdCommands[static_cast<std::size_t>(index)];
  const int cached = FMEIdCache.IndexOfName(command);
  if (cached >= 0) return FMEIdCache.GetValueFromIndex(cached);
  TStringList answer;
  CheckAT(SendATCommand(command, atfResultOK | atfAnswer, &answer, 1));
  const std::string id = MEIdAnswer(FEquipment, index, answer);
  FMEIdCache.SetValue(command, id);
  return id;
}

}  // namespace smskit
