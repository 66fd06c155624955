// The result codes and message status names the modem simulator answers with.
#pragma once

namespace smskit::simat {

// V.25ter numeric result codes.
inline constexpr int kResultOk = 0;
inline constexpr int kResultError = 4;

// GSM 07.07 §9.2 +CME ERROR codes.
inline constexpr int kCmeNotAllowed = 3;
inline constexpr int kCmeNotSupported = 4;
inline constexpr int kCmeSimPin = 11;
inline constexpr int kCmeSimPuk = 12;
inline constexpr int kCmeWrongPassword = 16;
inline constexpr int kCmeNotFound = 22;
inline constexpr int kCmeNoNetwork = 30;
inline constexpr int kCmeGprsNotAllowed = 107;  // GPRS services not allowed

// GSM 07.05 §3.2.5 +CMS ERROR codes.
inline constexpr int kCmsNotAllowed = 302;
inline constexpr int kCmsNotSupported = 303;
inline constexpr int kCmsBadPduParam = 304;
inline constexpr int kCmsBadTextParam = 305;
inline constexpr int kCmsSimPin = 311;
inline constexpr int kCmsSimPuk = 316;
inline constexpr int kCmsBadIndex = 321;
inline constexpr int kCmsMemoryFull = 322;
inline constexpr int kCmsScUnknown = 330;
inline constexpr int kCmsNoNetwork = 331;
inline constexpr int kCmsNoAckExpected = 340;

// GSM 07.05 §3.1 <stat> names by number.
inline constexpr const char* kStatusNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};

}  // namespace smskit::simat
