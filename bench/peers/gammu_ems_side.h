/* libgammu's EMS support (its multipart encoder and decoder), for bench/ems_bench.cpp. Built only
 * when libgammu is installed. */
#ifndef SMSKIT_BENCH_GAMMU_EMS_SIDE_H
#define SMSKIT_BENCH_GAMMU_EMS_SIDE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum bench_ems_kind {
  BENCH_EMS_TEXT,
  BENCH_EMS_BOLD_TEXT,
  BENCH_EMS_SOUND,            /* predefined sound: number */
  BENCH_EMS_ANIMATION_ID,     /* predefined animation: number */
  BENCH_EMS_PICTURE,          /* 16x16 or 32x32 */
  BENCH_EMS_ANIMATION,        /* four 16x16 frames */
  BENCH_EMS_OTHER
};

/* One text run or object, in message order (the objects stand between the runs of text). */
struct bench_ems_entry {
  int kind;
  int number;
  int width, height, frames;
  unsigned char pixels[4 * 32 * 32]; /* frame after frame, row by row, 1 = black */
  char text[1024];                   /* ASCII */
};

/* One message as the library's encoder builds it: user data header octets, coding (0 7-bit,
 * 4 8-bit, 8 UCS-2) and text as UCS-2, high octet first. */
struct bench_ems_part {
  unsigned char udh[140];
  size_t udhLength;
  int coding;
  unsigned char ucs2[2 * 160];
  size_t textLength; /* characters */
};

/* Encodes the entries with GSM_EncodeMultiPartSMS; fills up to `cap` parts (when `parts` is not
 * null) and writes each part's phone frame as hex, one line a part, to `hex`. Returns the number of
 * parts, or -1 on failure. */
int bench_gammu_ems_encode(const char* number, const struct bench_ems_entry* entries, int count,
                           struct bench_ems_part* parts, int cap, char* hex, size_t hexCap);
/* Decodes PDU hex texts (with a service centre field, in part order) with GSM_DecodePDUFrame and
 * GSM_DecodeMultiPartSMS (EMS on); fills up to `cap` entries. Returns their number, -1 on failure. */
int bench_gammu_ems_decode(const char* const* pdus, int count, struct bench_ems_entry* out, int cap);

#ifdef __cplusplus
}
#endif

#endif
