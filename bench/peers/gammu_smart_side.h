/* libgammu's smart messaging support (its multipart encoder and decoder for Nokia ringing tones,
 * operator logos, caller logos and picture messages, and its RTTTL reader), for
 * bench/smart_bench.cpp. Built only when libgammu is installed. */
#ifndef SMSKIT_BENCH_GAMMU_SMART_SIDE_H
#define SMSKIT_BENCH_GAMMU_SMART_SIDE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A note in smskit's numbering: note 0 pause, 1 C ... 12 B; duration 0 whole ... 5 thirty-second;
 * specifier 0-3; scale 0-3 (RTTTL octaves 4-7); tempo in beats per minute. */
struct bench_sm_note {
  int note, duration, durationSpec, scale, tempo;
};
struct bench_sm_tone {
  char name[32]; /* ASCII */
  int count;
  struct bench_sm_note notes[256];
};

enum bench_sm_picture_kind { BENCH_SM_LOGO = 1, BENCH_SM_CALLER = 2, BENCH_SM_PICTURE = 3 };
struct bench_sm_picture {
  int kind;
  int width, height;
  unsigned char pixels[96 * 96]; /* row by row, 1 = black */
  char network[10];              /* "234 15" for a logo */
  char text[128];                /* ASCII, a picture message's text */
};

/* Encodes with GSM_EncodeMultiPartSMS and writes each part's SMS-SUBMIT frame as hex, one line a
 * part, to `hex` (no service centre field). Returns the number of parts, -1 on failure. */
int bench_gammu_tone_encode(const char* number, const struct bench_sm_tone* tone, char* hex, size_t hexCap);
int bench_gammu_picture_encode(const char* number, const struct bench_sm_picture* picture, char* hex, size_t hexCap);
/* The user data of each part of the last encoding (header, then the 8-bit data), as hex lines: the
 * message as its receiver gets it, for reading it back. */
const char* bench_gammu_last_user_data(void);
/* Decodes PDU hex texts (with a service centre field, in part order) with GSM_DecodePDUFrame and
 * GSM_DecodeMultiPartSMS; returns 1 and fills `out` when the message is the kind asked for, 0 when
 * the library reads something else or nothing, -1 on failure. `what` tells what it read. */
int bench_gammu_tone_decode(const char* const* pdus, int count, struct bench_sm_tone* out, char* what, size_t whatCap);
int bench_gammu_picture_decode(const char* const* pdus, int count, struct bench_sm_picture* out, char* what,
                               size_t whatCap);
/* Reads an RTTTL file with GSM_ReadRingtoneFile and encodes the tone as above. Returns the parts. */
int bench_gammu_rtttl_encode(const char* path, const char* number, char* hex, size_t hexCap);

#ifdef __cplusplus
}
#endif

#endif
