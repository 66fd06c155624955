/* libgammu side of the EMS benchmark. */
#include <gammu.h>
#include <string.h>

#include "bench/peers/gammu_ems_side.h"
#include "bench/peers/gammu_frames.h"

/* Large; the benchmarks run on one thread. */
static GSM_MultiSMSMessage multi;
static GSM_MultiBitmap bitmaps[GSM_MAX_MULTI_SMS];
/* EncodeUnicode writes two bytes per character, so a slot takes 1024 characters plus a two-byte
   terminator. Each entry has its own slot because the library entry only keeps a pointer to it,
   which must stay valid until the encoder has run. */
static unsigned char unicode[GSM_MAX_MULTI_SMS][2 * 1024 + 2];

/* Turns the flat pixel array into one library bitmap per frame. Frames lie one after another, so
   in a 16x16 animation the point x = 3, y = 1 of frame 2 is read from (2 * 16 + 1) * 16 + 3 = 531. */
static void to_bitmap(const struct bench_ems_entry* e, GSM_MultiBitmap* b) {
  int f, x, y;
  memset(b, 0, sizeof *b);
  b->Number = (unsigned char)e->frames;
  for (f = 0; f < e->frames; f++) {
    GSM_Bitmap* bmp = &b->Bitmap[f];
    bmp->Type = GSM_PictureImage;
    bmp->BitmapWidth = (size_t)e->width;
    bmp->BitmapHeight = (size_t)e->height;
    /* The loop below sets black points only, so the other points have to start out blank. */
    GSM_ClearBitmap(bmp);
    for (y = 0; y < e->height; y++)
      for (x = 0; x < e->width; x++)
        if (e->pixels[(f * e->height + y) * e->width + x]) GSM_SetPointBitmap(bmp, x, y);
  }
}

/* The return value counts all parts made, so it can exceed `cap`; only the first `cap` are copied
   to `parts`, while `hex` gets a line for each. A failure midway leaves the lines already written
   in `hex`. */
int bench_gammu_ems_encode(const char* number, const struct bench_ems_entry* entries, int count,
                           struct bench_ems_part* parts, int cap, char* hex, size_t hexCap) {
  GSM_MultiPartSMSInfo info;
  size_t at = 0;
  int i;
  /* The entry index also selects the slot in `bitmaps` and `unicode`, which both have
     GSM_MAX_MULTI_SMS elements. */
  if (count > GSM_MAX_MULTI_SMS) return -1;
  GSM_ClearMultiPartSMSInfo(&info);
  info.Class = -1;
  info.UnicodeCoding = FALSE;
  info.EntriesNum = count;
  for (i = 0; i < count; i++) {
    const struct bench_ems_entry* e = &entries[i];
    GSM_MultiPartSMSEntry* out = &info.Entries[i];
    switch (e->kind) {
      case BENCH_EMS_TEXT:
      case BENCH_EMS_BOLD_TEXT:
        /* Plain and bold text share one ID and differ only in the Bold flag, which the decoder
           reads back to tell them apart. */
        out->ID = SMS_ConcatenatedTextLong;
        EncodeUnicode(unicode[i], e->text, strlen(e->text));
        out->Buffer = unicode[i];
        out->Bold = e->kind == BENCH_EMS_BOLD_TEXT;
        break;
      case BENCH_EMS_SOUND:
        out->ID = SMS_EMSPredefinedSound;
        out->Number = e->number;
        break;
      case BENCH_EMS_ANIMATION_ID:
        out->ID = SMS_EMSPredefinedAnimation;
        out->Number = e->number;
        break;
      case BENCH_EMS_PICTURE:
        out->ID = SMS_EMSFixedBitmap;
        to_bitmap(e, &bitmaps[i]);
        out->Bitmap = &bitmaps[i];
        break;
      case BENCH_EMS_ANIMATION:
        out->ID = SMS_EMSAnimation;
        to_bitmap(e, &bitmaps[i]);
        out->Bitmap = &bitmaps[i];
        break;
      /* BENCH_EMS_OTHER ends here: the decoder can report it, but there is nothing to encode for
         it. */
      default:
        return -1;
    }
  }
  if (GSM_EncodeMultiPartSMS(GSM_GetGlobalDebug(), &info, &multi) != ERR_NONE) return -1;
  for (i = 0; i < multi.Number; i++) {
    GSM_SMSMessage* sms = &multi.SMS[i];
    if (parts && i < cap) {
      struct bench_ems_part* p = &parts[i];
      p->udhLength = (size_t)sms->UDH.Length;
      /* Checked before the copy, so a header longer than the 140 bytes of `udh` makes the call
         fail instead of overrunning the field. */
      if (p->udhLength > sizeof p->udh) return -1;
      memcpy(p->udh, sms->UDH.Text, p->udhLength);
      p->coding = sms->Coding == SMS_Coding_Unicode_No_Compression ? 8 : sms->Coding == SMS_Coding_8bit ? 4 : 0;
      p->textLength = (size_t)UnicodeLength(sms->Text);
      /* 160 characters of two bytes fill the 320 bytes of `ucs2` exactly. */
      if (p->textLength > 160) return -1;
      memcpy(p->ucs2, sms->Text, 2 * p->textLength);
    }
    /* This sets the number, type and validity format in the message itself. */
    if (bench_gammu_append_submit(sms, number, hex, hexCap, &at) != 0) return -1;
  }
  hex[at] = '\0';
  return multi.Number;
}

/* Reverse of to_bitmap with limits that match `pixels`: at most 4 frames of 32x32. The last index
   is then (3 * 32 + 31) * 32 + 31 = 4095, the end of the array. */
static void from_bitmap(const GSM_MultiBitmap* b, struct bench_ems_entry* e) {
  int f, x, y;
  e->frames = b->Number;
  if (e->frames > 4) e->frames = 4;
  e->width = e->frames > 0 ? (int)b->Bitmap[0].BitmapWidth : 0;
  e->height = e->frames > 0 ? (int)b->Bitmap[0].BitmapHeight : 0;
  /* A bitmap that is too large keeps its reported width and height but gets 0 frames, which tells
     the caller that no pixels were copied. */
  if (e->width > 32 || e->height > 32) {
    e->frames = 0;
    return;
  }
  for (f = 0; f < e->frames; f++)
    for (y = 0; y < e->height; y++)
      for (x = 0; x < e->width; x++)
        e->pixels[(f * e->height + y) * e->width + x] =
            GSM_IsPointBitmap((GSM_Bitmap*)&b->Bitmap[f], x, y) ? 1 : 0;
}

int bench_gammu_ems_decode(const char* const* pdus, int count, struct bench_ems_entry* out, int cap) {
  GSM_MultiPartSMSInfo info;
  int i, n = 0;
  if (count > GSM_MAX_MULTI_SMS) return -1;
  /* The encoder uses the same static message, so what an earlier call left there is wiped first. */
  memset(&multi, 0, sizeof multi);
  for (i = 0; i < count; i++) {
    unsigned char bin[512];
    size_t len = strlen(pdus[i]), end = 0;
    /* DecodeHexBin is given the input length but not the size of `bin`, so the bound is tested
       first: 512 bytes, or 1024 hex digits. */
    if (len / 2 > sizeof bin || !DecodeHexBin(bin, (const unsigned char*)pdus[i], len)) return -1;
    if (GSM_DecodePDUFrame(GSM_GetGlobalDebug(), &multi.SMS[i], bin, len / 2, &end, TRUE) != ERR_NONE) return -1;
  }
  multi.Number = count;
  GSM_ClearMultiPartSMSInfo(&info);
  if (!GSM_DecodeMultiPartSMS(GSM_GetGlobalDebug(), &info, &multi, TRUE)) return -1;
  for (i = 0; i < info.EntriesNum && n < cap; i++) {
    const GSM_MultiPartSMSEntry* in = &info.Entries[i];
    struct bench_ems_entry* e = &out[n++];
    memset(e, 0, sizeof *e);
    e->number = in->Number;
    switch (in->ID) {
      case SMS_ConcatenatedTextLong:
      case SMS_ConcatenatedAutoTextLong:
      case SMS_ConcatenatedTextLong16bit:
      case SMS_ConcatenatedAutoTextLong16bit:
        e->kind = in->Bold ? BENCH_EMS_BOLD_TEXT : BENCH_EMS_TEXT;
        /* DecodeUnicode does not check its output, so four bytes are reserved per character: 1024
           / 4 = 256, hence up to 255 characters are copied. Longer text is skipped and `text`
           stays empty from the memset. */
        if (in->Buffer && UnicodeLength(in->Buffer) < sizeof e->text / 4) DecodeUnicode(in->Buffer, e->text);
        break;
      case SMS_EMSPredefinedSound: e->kind = BENCH_EMS_SOUND; break;
      case SMS_EMSPredefinedAnimation: e->kind = BENCH_EMS_ANIMATION_ID; break;
      case SMS_EMSFixedBitmap:
        e->kind = BENCH_EMS_PICTURE;
        if (in->Bitmap) from_bitmap(in->Bitmap, e);
        break;
      case SMS_EMSAnimation:
        e->kind = BENCH_EMS_ANIMATION;
        if (in->Bitmap) from_bitmap(in->Bitmap, e);
        break;
      /* Unknown objects still take up an entry, so the others keep their place in the message
         order. */
      default: e->kind = BENCH_EMS_OTHER; break;
    }
  }
  /* Texts and bitmaps have been copied into `out` by now; the pointers in `info` must not be used
     after this. */
  GSM_FreeMultiPartSMSInfo(&info);
  return n;
}
