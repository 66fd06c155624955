/* libgammu side of the benchmarks. */
#include <gammu.h>
#include <string.h>

#include "bench/peers/peers_c.h"
#include "bench/peers/gammu_frames.h"

/* Defaults go in first because GSM_SetDefaultSMSData would overwrite the fields set after it.
   Length is the byte count of `text`, which equals the number of characters only while each takes
   one byte. */
static void fill_submit(GSM_SMSMessage* sms, const char* number, const char* text) {
  GSM_SetDefaultSMSData(sms);
  EncodeUnicode(sms->Number, number, strlen(number));
  EncodeUnicode(sms->Text, text, strlen(text));
  sms->Length = (int)strlen(text);
  sms->PDU = SMS_Submit;
  sms->Coding = SMS_Coding_Default_No_Compression;
  sms->UDH.Type = UDH_NoUDH;
  sms->SMSC.Validity.Format = SMS_Validity_NotAvailable;
  sms->MessageReference = 0;
}

/* Returns the number of hex digits without the NUL, or 0 on failure. A frame of 100 bytes gives
   200 digits and needs a `cap` of at least 201. */
size_t bench_gammu_encode_submit(const char* number, const char* text, char* hex, size_t cap) {
  GSM_SMSMessage sms;
  unsigned char buf[1024];
  int len = 0;
  fill_submit(&sms, number, text);
  if (GSM_EncodeSMSFrame(GSM_GetGlobalDebug(), &sms, buf, PHONE_SMSSubmit, &len, TRUE) != ERR_NONE) return 0;
  if (len < 0 || (size_t)len * 2 + 1 > cap) return 0;
  EncodeHexBin(hex, buf, (size_t)len);
  return (size_t)len * 2;
}

/* Returns the length of the decoded text in bytes, so 0 means an empty text and -1 a failure. Both
   output buffers must have the full worst-case size even for a short message, or the call is
   refused before anything is decoded. */
int bench_gammu_decode_pdu(const char* hex, size_t hexLen, char* number, size_t numberCap, char* text,
                           size_t textCap) {
  unsigned char bin[512];
  GSM_SMSMessage sms;
  size_t end = 0;
  /* DecodeUnicode does not check its output: leave room for four bytes per character. */
  if (hexLen / 2 > sizeof bin || numberCap < 4 * (GSM_MAX_NUMBER_LENGTH + 1) ||
      textCap < 4 * (GSM_MAX_SMS_LENGTH + 1))
    return -1;
  if (!DecodeHexBin(bin, (const unsigned char*)hex, hexLen)) return -1;
  if (GSM_DecodePDUFrame(GSM_GetGlobalDebug(), &sms, bin, hexLen / 2, &end, TRUE) != ERR_NONE) return -1;
  DecodeUnicode(sms.Number, number);
  DecodeUnicode(sms.Text, text);
  return (int)strlen(text);
}

void bench_gammu_bin2hex(char* dest, const unsigned char* src, size_t len) { EncodeHexBin(dest, src, len); }

/* `len` counts hex digits, so `dest` needs len / 2 bytes. */
int bench_gammu_hex2bin(unsigned char* dest, const char* src, size_t len) {
  return DecodeHexBin(dest, (const unsigned char*)src, len) ? 1 : 0;
}

/* Returns the number of parts, with one hex line for each in `hex`, or -1. Lines of earlier parts
   remain in `hex` when a later one fails. */
int bench_gammu_split_text(const char* number, const char* text, char* hex, size_t cap) {
  /* Both are large; the benchmarks run on one thread. */
  static GSM_MultiSMSMessage multi;
  static unsigned char unicode[2 * (GSM_MAX_MULTI_SMS * GSM_MAX_SMS_LENGTH + 1)];
  GSM_MultiPartSMSInfo info;
  size_t at = 0;
  int i;
  /* Keeps the text and its two-byte terminator within `unicode`, as the conversion below is given
     no output size. */
  if (strlen(text) >= GSM_MAX_MULTI_SMS * GSM_MAX_SMS_LENGTH) return -1;
  GSM_ClearMultiPartSMSInfo(&info);
  info.Class = -1;
  info.UnicodeCoding = FALSE;
  /* The whole text is a single entry; the library does the cutting into parts, and `multi`
     receives them. */
  info.EntriesNum = 1;
  info.Entries[0].ID = SMS_ConcatenatedTextLong;
  EncodeUnicode(unicode, text, strlen(text));
  info.Entries[0].Buffer = unicode;
  if (GSM_EncodeMultiPartSMS(GSM_GetGlobalDebug(), &info, &multi) != ERR_NONE) return -1;
  for (i = 0; i < multi.Number; i++) {
    GSM_SMSMessage* sms = &multi.SMS[i];
    if (bench_gammu_append_submit(sms, number, hex, cap, &at) != 0) return -1;
  }
  hex[at] = '\0';
  return multi.Number;
}
