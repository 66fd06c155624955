/* libosmocore (libosmogsm) side of the benchmarks. */
#include <osmocom/core/utils.h>
#include <osmocom/gsm/gsm_utils.h>

#include "bench/peers/peers_c.h"

/* Forwards to libosmocore's septet and hex routines, passing their return values through
   unchanged. Packing uses a padding of 0, so the first septet starts at the lowest bit. */
int bench_osmo_septet_pack(uint8_t* out, const uint8_t* septets, size_t n) {
  return gsm_septet_pack(out, septets, n, 0);
}

int bench_osmo_7bit_encode(uint8_t* out, size_t cap, const char* text, int* octets) {
  return gsm_7bit_encode_n(out, cap, text, octets);
}

/* The septet count is eight bits wide, which limits a call to 255. */
int bench_osmo_7bit_decode(char* out, size_t cap, const uint8_t* packed, uint8_t septets) {
  return gsm_7bit_decode_n(out, cap, packed, septets);
}

const char* bench_osmo_hexdump(const uint8_t* buf, int len) { return osmo_hexdump_nospc(buf, len); }

int bench_osmo_hexparse(const char* hex, uint8_t* out, unsigned cap) { return osmo_hexparse(hex, out, cap); }
