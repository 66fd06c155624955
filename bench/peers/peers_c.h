/* The C adapters over libgammu and libosmocore (see peers.h). Each is built only when its library
 * is installed. */
#ifndef SMSKIT_BENCH_PEERS_C_H
#define SMSKIT_BENCH_PEERS_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libgammu */

/* SMS-SUBMIT in the library's phone-frame layout (it has no public encoder to TPDU octets), then
 * the hex text of that frame. Returns the length of the hex text written to `hex`, 0 on failure. */
size_t bench_gammu_encode_submit(const char* number, const char* isoText, char* hex, size_t cap);
/* PDU hex with a service centre field to number and text (8-bit, from the library's UCS-2 fields).
 * Returns the text length, or -1 on failure. */
int bench_gammu_decode_pdu(const char* hex, size_t hexLen, char* number, size_t numberCap, char* text,
                           size_t textCap);
/* A text (ISO 8859-1) cut by the library's multipart encoder into concatenated SMS-SUBMITs with an
 * 8-bit reference, each encoded to its phone frame and written as hex, one line a part. Returns the
 * number of parts, or -1 on failure. */
int bench_gammu_split_text(const char* number, const char* isoText, char* hex, size_t cap);
void bench_gammu_bin2hex(char* dest, const uint8_t* src, size_t len);
int bench_gammu_hex2bin(uint8_t* dest, const char* src, size_t len);

/* libosmocore */

/* Packs `n` septets (one per byte) into `out`; returns the octets written. */
int bench_osmo_septet_pack(uint8_t* out, const uint8_t* septets, size_t n);
/* 8-bit text to packed GSM 7-bit; returns the septets; *octets gets the octets written. */
int bench_osmo_7bit_encode(uint8_t* out, size_t cap, const char* text, int* octets);
/* Packed GSM 7-bit to 8-bit text; returns the characters written. */
int bench_osmo_7bit_decode(char* out, size_t cap, const uint8_t* packed, uint8_t septets);
/* Lower-case hex text, in a buffer the library owns. */
const char* bench_osmo_hexdump(const uint8_t* buf, int len);
/* Returns the octets parsed, or a negative value on error. */
int bench_osmo_hexparse(const char* hex, uint8_t* out, unsigned cap);

#ifdef __cplusplus
}
#endif

#endif
