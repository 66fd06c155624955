/* What the libgammu adapters share: one part of a multipart encoding as an SMS-SUBMIT to `number`,
 * in the library's phone-frame layout, written as a hex line. */
#ifndef SMSKIT_BENCH_GAMMU_FRAMES_H
#define SMSKIT_BENCH_GAMMU_FRAMES_H

#include <gammu.h>
#include <string.h>

/* Appends the line at hex + *at (at most `cap` bytes in all, the final NUL included). Returns 0,
 * or -1 when the library refuses the part or the line does not fit. */
static inline int bench_gammu_append_submit(GSM_SMSMessage* sms, const char* number, char* hex, size_t cap,
                                            size_t* at) {
  unsigned char frame[1024];
  int len = 0;
  EncodeUnicode(sms->Number, number, strlen(number));
  sms->PDU = SMS_Submit;
  sms->SMSC.Validity.Format = SMS_Validity_NotAvailable;
  if (GSM_EncodeSMSFrame(GSM_GetGlobalDebug(), sms, frame, PHONE_SMSSubmit, &len, TRUE) != ERR_NONE) return -1;
  if (len < 0 || *at + (size_t)len * 2 + 2 > cap) return -1;
  EncodeHexBin(hex + *at, frame, (size_t)len);
  *at += (size_t)len * 2;
  hex[(*at)++] = '\n';
  hex[*at] = '\0';
  return 0;
}

#endif
