#include "smskit/bmg/bmg_client.h"

#include "smskit/platform/finally.h"
#include "smskit/util/aux_str.h"

namespace smskit {

namespace {

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TBMGClient>()}), true);

constexpr std::uint8_t kBoth = kBMGClient | kBMGGateway;

// Error tables of the operations (the texts are the gateway's, at 9000 + code).
const std::vector<int> kSubmitErrors{3001, 3061, 3051, 3081, 3091, 3099};
const std::vector<int> kSubmitProfileErrors{3021, 3071, 3051, 3081, 3091, 3099};
const std::vector<int> kRetrieveErrors{5011, 5021};
const std::vector<int> kCountErrors{5001, 5011};
const std::vector<int> kLoginErrors{1101, 1001, 9999};
const std::vector<int> kPasswordErrors{1001, 1011, 1081, 1091};

std::string Num4(int n) { return AuxStr::NumToStrI(n, 4); }

// The seven submit parameters: the methods take byte 1, 2, 3, word 1, 2; the gateway wants
// byte 1, word 1, byte 3, byte 2, word 2.
TBMGParams SubmitParams(const std::string& destination, const std::string& content, std::uint8_t byte1,
                        std::uint8_t byte2, std::uint8_t byte3, std::uint16_t word1, std::uint16_t word2) {
  return {destination, content, Num4(byte1), Num4(word1), Num4(byte3), Num4(byte2), Num4(word2)};
}

}  // namespace

const std::array<TCommandItem, 32> Commands{{
    {0, "ACK", 0x0100, kBoth},
    {99, "NAK", 0x0100, kBoth},
    {1, "LOGIN", 0x0000, kBMGClient},
    {2, "LOGOUT", 0x0100, kBMGClient},
    {3, "SUBMIT", 0x0100, kBMGClient},
    {5, "RETRIEVE", 0x0100, kBMGClient},
    {6, "RETRIEVED", 0x0100, kBMGGateway},
    {51, "COUNT", 0x0100, kBMGClient},
    {61, "COUNTED", 0x0100, kBMGGateway},
    {52, "DELETE ALL", 0x0100, kBMGClient},
    {62, "ALL DELETED", 0x0100, kBMGGateway},
    {50, "RETRIEVE ALL", 0x0110, kBMGClient},
    {60, "ALL RETRIEVED", 0x0110, kBMGGateway},
    {30, "SUBMIT PROFILE", 0x0110, kBMGClient},
    {70, "GET PROFILE", 0x0110, kBMGClient},
    {80, "PROFILE GOT", 0x0110, kBMGGateway},
    {71, "NEW PROFILE", 0x0110, kBMGClient},
    {72, "DELETE PROFILE", 0x0110, kBMGClient},
    {73, "COPY PROFILE", 0x0110, kBMGClient},
    {74, "NEW USER", 0x0110, kBMGClient},
    {75, "DELETE USER", 0x0110, kBMGClient},
    {76, "TEST USER", 0x0110, kBMGClient},
    {77, "COUNT USER", 0x0110, kBMGClient},
    {78, "GET USER", 0x0110, kBMGClient},
    {81, "USER GOT", 0x0110, kBMGGateway},
    {79, "APPEND PROFILE", 0x0110, kBMGClient},
    {59, "RETRIEVE AUT", 0x0111, kBMGClient},
    {69, "DELIVERED", 0x0111, kBMGGateway},
    {10, "CHANGE PAS", 0x0112, kBMGClient},
    {31, "SUBMIT BIN", 0x0112, kBMGClient},
    {32, "SUBMIT PROFILE BIN", 0x0112, kBMGClient},
    {53, "DCS ENABLE", 0x0114, kBMGClient},
}};

const TCommandItem* FindClientCommand(std::uint8_t code) {
  for (const TCommandItem& row : Commands)
    if (row.Code == code && (row.Direction & kBMGClient)) return &row;
  return nullptr;
}

std::uint16_t BMGVersionFromText(std::string v) {
  if (v.find('.') == std::string::npos) v += '.';
  v = "00" + v + "00";
  const std::size_t p = v.find('.');
  v = v.substr(p - 2, 2) + v.substr(p + 1, 2);
  std::uint16_t bcd = 0;
  for (char c : v) bcd = static_cast<std::uint16_t>((bcd << 4) | ((c - '0') & 0x0F));
  return bcd;
}

TBMGClient::TBMGClient(TComponent* AOwner) : TBMG(AOwner) {}

TBMGClient::~TBMGClient() { CloseOnDestroy(); }

void TBMGClient::CheckVersion(std::uint8_t code) {
  const TCommandItem* row = FindClientCommand(code);
  if (row != nullptr && FServerVersion < row->Version) BMGError(-1, LoadMessage(sBMGNotSupported, row->Name));
}

void TBMGClient::DoAcknowledge(const std::string& text) {
  std::uint8_t code = 0xFF;
  TBMGParams params;
  RetrieveParams(text, code, params);
  if (code == 69) SendCommand(BMGPrepareParams(0, {"69", "0000"}));
}

void TBMGClient::RaiseNak(const std::vector<int>& codes) {
  std::vector<std::string> texts;
  texts.reserve(codes.size());
  for (int code : codes) texts.emplace_back(MessageText(9000 + code));
  CheckLastNakError(codes, texts);
}

void TBMGClient::Ack(std::uint8_t code, const TBMGParams& params, const std::vector<int>& codes) {
  CheckActive();
  int number = 0;
  if (!SendAndReceiveAck(code, params, number)) RaiseNak(codes);
}

// ---- session

void TBMGClient::OpenConn() {
  TBMG::OpenConn();
  if (IsDesigning()) return;
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  TBMGParams answer;
  const bool ack = SendAndReceiveAnswer(1, {GetParams().GetValue("USER"), GetParams().GetValue("PASSWORD")},
                                        answer, 0, true, 1, {1});
  if (ack) {
    const std::string version = answer.size() > 1 ? answer[1] : std::string();
    GetParams().SetValue("VERSION", version);
    AutoDelivery = false;
    FServerVersion = BMGVersionFromText(version);
    return;
  }
  const int code = GetLastNakCode();
  if (code < 16) {
    std::string message;
    if (code & 1) message += LoadMessage(sBMGBadPassword);
    if (code & 2) message += LoadMessage(sBMGAccessDenied);
    if (code & 8) message += LoadMessage(sBMGAlreadyRegistered);
    BMGError(code, message);
  }
  RaiseNak(kLoginErrors);
}

void TBMGClient::DoAfterOpen() {
  TBMG::DoAfterOpen();
  smDCSEnable(3);
}

void TBMGClient::CloseConn() {
  if (GetActive()) {
    try {
      int number = 0;
      SendAndReceiveAck(2, {}, number);
    } catch (...) {
      // The gateway may be gone already; the transport is given back all the same.
    }
  }
  TBMG::CloseConn();
}

// ---- submit

void TBMGClient::smSubmit(const std::string& destination, const std::string& text, std::uint8_t byte1,
                          std::uint8_t byte2, std::uint8_t byte3, std::uint16_t word1, std::uint16_t word2) {
  Ack(3, SubmitParams(destination, Strip8bit(text), byte1, byte2, byte3, word1, word2), kSubmitErrors);
}

void TBMGClient::smSubmitBin(const std::string& destination, const std::string& data, std::uint8_t byte1,
                             std::uint8_t byte2, std::uint8_t byte3, std::uint16_t word1, std::uint16_t word2) {
  Ack(31, SubmitParams(destination, AuxStr::Bin2Hex(data), byte1, byte2, byte3, word1, word2), kSubmitErrors);
}

int TBMGClient::SubmitProfile(std::uint8_t code, const TBMGParams& params) {
  CheckActive();
  int number = 0;
  if (SendAndReceiveAck(code, params, number)) return number;
  if (GetLastNakCode() <= 3000) return GetLastNakCode();
  RaiseNak(kSubmitProfileErrors);
}

int TBMGClient::smSubmitProfile(const std::string& profile, const std::string& text, std::uint8_t byte1,
                                std::uint8_t byte2, std::uint8_t byte3, std::uint16_t word1, std::uint16_t word2) {
  return SubmitProfile(30, SubmitParams(profile, Strip8bit(text), byte1, byte2, byte3, word1, word2));
}

int TBMGClient::smSubmitProfileBin(const std::string& profile, const std::string& data, std::uint8_t byte1,
                                   std::uint8_t byte2, std::uint8_t byte3, std::uint16_t word1, std::uint16_t word2) {
  return SubmitProfile(32, SubmitParams(profile, AuxStr::Bin2Hex(data), byte1, byte2, byte3, word1, word2));
}

// ---- messages waiting

std::unique_ptr<TRetrieveItem> TBMGClient::smRetrieve() {
  CheckActive();
  TBMGParams answer;
  if (SendAndReceiveAnswer(5, {}, answer, 6, false, 5)) return RetrieveItem(answer);
  if (GetLastNakCode() == 5001) return nullptr;
  RaiseNak(kRetrieveErrors);
}

void TBMGClient::smRetrieveAll(TRetrieveItems& collection) {
  CheckActive();
  TBMGParams answer;
  bool got = SendAndReceiveAnswer(50, {}, answer, 60, false, 50);
  while (got) {
    TRetrieveItem* item = collection.Add();
    RetrieveItem(answer, *item);
    got = SendAndReceiveAnswer(0, {"60", "0000"}, answer, 60, false, 50);
  }
  if (GetLastNakCode() != 5001) RaiseNak(kRetrieveErrors);
}

int TBMGClient::smCount() {
  CheckActive();
  TBMGParams answer;
  if (!SendAndReceiveAnswer(51, {}, answer, 61, false, 51)) RaiseNak(kCountErrors);
  return AuxStr::StrToNum(answer.empty() ? "" : answer[0]);
}

int TBMGClient::smDeleteAll() {
  CheckActive();
  TBMGParams answer;
  if (!SendAndReceiveAnswer(52, {}, answer, 62, false, 52)) RaiseNak(kCountErrors);
  return AuxStr::StrToNum(answer.empty() ? "" : answer[0]);
}

void TBMGClient::smRetrieveAut(bool enable) {
  Ack(59, {enable ? "0001" : "0000"}, kCountErrors);
  AutoDelivery = enable;
}

// ---- profiles

void TBMGClient::smNewProfile(const std::string& profile, const std::string& number) {
  Ack(71, {profile, number}, {7001, 7011, 7061});
}

void TBMGClient::smDeleteProfile(const std::string& profile) { Ack(72, {profile}, {7001, 7021}); }

void TBMGClient::smCopyProfile(const std::string& profile, const std::string& secondProfile) {
  Ack(73, {profile, secondProfile}, {7001, 7011, 7021});
}

void TBMGClient::smAppendProfile(const std::string& profile, const std::string& secondProfile) {
  Ack(79, {secondProfile, profile}, {7001, 7021, 7051, 7071, 7081});
}

void TBMGClient::smGetProfiles(TStrings& list) {
  CheckActive();
  list.Clear();
  TBMGParams answer;
  bool got = SendAndReceiveAnswer(70, {"0001"}, answer, 80, false, 70);
  while (got) {
    list.Add(answer.empty() ? "" : answer[0]);
    got = SendAndReceiveAnswer(70, {"0000"}, answer, 80, false, 70);
  }
  if (GetLastNakCode() != 7021) RaiseNak({});
}

void TBMGClient::smNewUser(const std::string& profile, const std::string& number) {
  Ack(74, {profile, number}, {7001, 7021, 7041, 7051, 7061});
}

void TBMGClient::smDeleteUser(const std::string& profile, const std::string& number) {
  Ack(75, {profile, number}, {7001, 7021, 7031});
}

bool TBMGClient::smUserExists(const std::string& profile, const std::string& number) {
  CheckActive();
  int n = 0;
  if (SendAndReceiveAck(76, {profile, number}, n)) return true;
  if (GetLastNakCode() == 7031) return false;
  RaiseNak({7001, 7021, 7031});
}

int TBMGClient::smUserCount(const std::string& profile) {
  CheckActive();
  int n = 0;
  if (!SendAndReceiveAck(77, {profile}, n)) RaiseNak({7021});
  return n;
}

void TBMGClient::smGetUsers(const std::string& profile, TStrings& list) {
  CheckActive();
  list.Clear();
  TBMGParams answer;
  bool got = SendAndReceiveAnswer(78, {profile}, answer, 81, false, 78);
  while (got) {
    list.Add(answer.empty() ? "" : answer[0]);
    got = SendAndReceiveAnswer(78, {profile, "0000"}, answer, 81, false, 78);
  }
  if (GetLastNakCode() != 7031) RaiseNak({7021});
}

// ---- account

void TBMGClient::smChangePassword(const std::string& newPassword) {
  CheckActive();
  int n = 0;
  if (!SendAndReceiveAck(10, {GetParams().GetValue("PASSWORD"), newPassword}, n, {0, 1})) RaiseNak(kPasswordErrors);
  GetParams().SetValue("PASSWORD", newPassword);
}

void TBMGClient::smDCSEnable(std::uint8_t value) { Ack(53, {Num4(value)}, kPasswordErrors); }

}  // namespace smskit
