/* libgammu side of the smart messaging benchmark. */
#include <gammu.h>
#include <stdio.h>
#include <string.h>

#include "bench/peers/gammu_smart_side.h"
#include "bench/peers/gammu_frames.h"

/* Large; the benchmarks run on one thread. */
static GSM_MultiSMSMessage multi;
/* Input of the encoders: they fill one of these two and then call encode_entry, which points the
   library at both. */
static GSM_MultiBitmap bitmap;
static GSM_Ringtone ringtone;

/* smskit's scale 0 (RTTTL octave 4, A = 440 Hz) is the library's Scale_440. */
static const GSM_RingNoteScale kScale0 = Scale_440;

/* The user data (header and 8-bit data) of each part of the last encoding, as hex lines. */
static char user_data[16384];

/* The pointer leads to the static buffer itself, so the next encoding overwrites the text; copy it
   to keep it. */
const char* bench_gammu_last_user_data(void) { return user_data; }

/* Writes the parts in `multi` twice: the bare user data to `user_data` and the complete frame to
   `hex`. Line i of one belongs to line i of the other. Returns the number of parts, or -1 when
   either buffer is too small or the library refuses a part. */
static int write_parts(const char* number, char* hex, size_t hexCap) {
  size_t at = 0, ud = 0;
  int i;
  for (i = 0; i < multi.Number; i++) {
    GSM_SMSMessage* sms = &multi.SMS[i];
    /* Two digits per octet, plus the newline and the NUL. A 7-octet header with 133 octets of data
       needs 2 * 140 + 2 = 282 bytes. The NUL is not counted in `ud`, so the next part overwrites
       it. */
    if (ud + 2 * ((size_t)sms->UDH.Length + (size_t)sms->Length) + 2 > sizeof user_data) return -1;
    EncodeHexBin(user_data + ud, sms->UDH.Text, (size_t)sms->UDH.Length);
    ud += 2 * (size_t)sms->UDH.Length;
    EncodeHexBin(user_data + ud, sms->Text, (size_t)sms->Length);
    ud += 2 * (size_t)sms->Length;
    user_data[ud++] = '\n';
    user_data[ud] = '\0';
    if (bench_gammu_append_submit(sms, number, hex, hexCap, &at) != 0) return -1;
  }
  hex[at] = '\0';
  return multi.Number;
}

/* Encodes a message with a single entry. Both pointers are set whatever the ID, and the ID decides
   which object the library reads, so the caller must have filled the matching static before the
   call. */
static int encode_entry(EncodeMultiPartSMSID id, const char* number, char* hex, size_t hexCap) {
  GSM_MultiPartSMSInfo info;
  GSM_ClearMultiPartSMSInfo(&info);
  info.Class = -1;
  info.EntriesNum = 1;
  info.Entries[0].ID = id;
  info.Entries[0].Ringtone = &ringtone;
  info.Entries[0].Bitmap = &bitmap;
  if (GSM_EncodeMultiPartSMS(GSM_GetGlobalDebug(), &info, &multi) != ERR_NONE) return -1;
  return write_parts(number, hex, hexCap);
}

/* Builds the ringtone from notes held as small numbers and passes it to encode_entry.
   bench_gammu_tone_decode undoes the same shifts, so the two must change together. */
int bench_gammu_tone_encode(const char* number, const struct bench_sm_tone* tone, char* hex, size_t hexCap) {
  int i;
  memset(&ringtone, 0, sizeof ringtone);
  ringtone.Format = RING_NOTETONE;
  EncodeUnicode(ringtone.Name, tone->name, strlen(tone->name));
  ringtone.NoteTone.NrCommands = tone->count;
  for (i = 0; i < tone->count && i < GSM_MAX_RINGTONE_NOTES; i++) {
    GSM_RingCommand* c = &ringtone.NoteTone.Commands[i];
    const struct bench_sm_note* n = &tone->notes[i];
    c->Type = RING_Note;
    /* The library's enums keep these values in the upper bits, hence the shifts: note 3 becomes
       0x30, duration 2 becomes 0x40 and durationSpec 1 becomes 0x40. */
    c->Note.Note = (GSM_RingNoteNote)(n->note << 4);
    c->Note.Duration = (GSM_RingNoteDuration)(n->duration << 5);
    c->Note.DurationSpec = (GSM_RingNoteDurationSpec)(n->durationSpec << 6);
    c->Note.Style = NaturalStyle;
    /* Scales count up from kScale0, so scale 1 is the enum value just after Scale_440. */
    c->Note.Scale = (GSM_RingNoteScale)(kScale0 + n->scale);
    c->Note.Tempo = n->tempo;
  }
  return encode_entry(SMS_NokiaRingtone, number, hex, hexCap);
}

/* Here the library parses the ringtone file itself, and the result goes the same way as a tone
   built from notes. The cast is needed because the library takes the path as a non-const pointer. */
int bench_gammu_rtttl_encode(const char* path, const char* number, char* hex, size_t hexCap) {
  memset(&ringtone, 0, sizeof ringtone);
  if (GSM_ReadRingtoneFile((char*)path, &ringtone) != ERR_NONE) return -1;
  return encode_entry(SMS_NokiaRingtone, number, hex, hexCap);
}

int bench_gammu_picture_encode(const char* number, const struct bench_sm_picture* picture, char* hex, size_t hexCap) {
  GSM_Bitmap* b = &bitmap.Bitmap[0];
  EncodeMultiPartSMSID id;
  int x, y;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.Number = 1;
  /* The bitmap type and the message ID are chosen together, since the ID tells the encoder which
     kind of message to build from the bitmap. Any other kind is sent as a picture image. */
  switch (picture->kind) {
    case BENCH_SM_LOGO: b->Type = GSM_OperatorLogo; id = SMS_NokiaOperatorLogoLong; break;
    case BENCH_SM_CALLER: b->Type = GSM_CallerGroupLogo; id = SMS_NokiaCallerLogo; break;
    default: b->Type = GSM_PictureImage; id = SMS_NokiaPictureImageLong; break;
  }
  b->BitmapWidth = (size_t)picture->width;
  b->BitmapHeight = (size_t)picture->height;
  GSM_ClearBitmap(b);
  for (y = 0; y < picture->height; y++)
    for (x = 0; x < picture->width; x++)
      if (picture->pixels[y * picture->width + x]) GSM_SetPointBitmap(b, x, y);
  /* A network code that is too long is cut to the field and still terminated. */
  snprintf(b->NetworkCode, sizeof b->NetworkCode, "%s", picture->network);
  EncodeUnicode(b->Text, picture->text, strlen(picture->text));
  return encode_entry(id, number, hex, hexCap);
}

/* Decodes each PDU into its slot of `multi`, then lets the library join them. Returns 0 or -1. An
   early failure leaves `info` uninitialised, so callers read and free it only after a 0. */
static int decode_parts(const char* const* pdus, int count, GSM_MultiPartSMSInfo* info) {
  int i;
  if (count > GSM_MAX_MULTI_SMS) return -1;
  /* The encoders leave their parts in the same static message, so it is cleared before the slots
     are filled. */
  memset(&multi, 0, sizeof multi);
  for (i = 0; i < count; i++) {
    unsigned char bin[512];
    size_t len = strlen(pdus[i]), end = 0;
    if (len / 2 > sizeof bin || !DecodeHexBin(bin, (const unsigned char*)pdus[i], len)) return -1;
    if (GSM_DecodePDUFrame(GSM_GetGlobalDebug(), &multi.SMS[i], bin, len / 2, &end, TRUE) != ERR_NONE) return -1;
  }
  multi.Number = count;
  GSM_ClearMultiPartSMSInfo(info);
  return GSM_DecodeMultiPartSMS(GSM_GetGlobalDebug(), info, &multi, FALSE) ? 0 : -1;
}

/* Describes the outcome for the caller's report; the ID is given as -1 when there are no entries,
   because Entries[0] then holds nothing decoded. */
static void say(char* what, size_t cap, const GSM_MultiPartSMSInfo* info) {
  snprintf(what, cap, "%d entries, first ID %d", info->EntriesNum, info->EntriesNum > 0 ? (int)info->Entries[0].ID : -1);
}

/* Returns 1 with the tone in `out`, or 0 when the parts hold no ringtone as first entry; `what` is
   filled in either case. If the parts cannot be decoded at all, `out` is left untouched. */
int bench_gammu_tone_decode(const char* const* pdus, int count, struct bench_sm_tone* out, char* what, size_t whatCap) {
  GSM_MultiPartSMSInfo info;
  int i, n = 0;
  if (decode_parts(pdus, count, &info) != 0) {
    snprintf(what, whatCap, "no multipart message");
    return 0;
  }
  say(what, whatCap, &info);
  memset(out, 0, sizeof *out);
  if (info.EntriesNum < 1 || info.Entries[0].ID != SMS_NokiaRingtone || !info.Entries[0].Ringtone) {
    GSM_FreeMultiPartSMSInfo(&info);
    return 0;
  }
  {
    const GSM_Ringtone* r = info.Entries[0].Ringtone;
    DecodeUnicode(r->Name, out->name);
    out->name[sizeof out->name - 1] = '\0';
    /* `i` walks the library's commands and `n` the notes kept. Commands of another type are
       skipped, so for note, other, note the results land at 0 and 1. At most 256 notes are taken. */
    for (i = 0; i < r->NoteTone.NrCommands && n < 256; i++) {
      const GSM_RingCommand* c = &r->NoteTone.Commands[i];
      struct bench_sm_note* note = &out->notes[n];
      if (c->Type != RING_Note) continue;
      note->note = (int)c->Note.Note >> 4;
      note->duration = (int)c->Note.Duration >> 5;
      note->durationSpec = (int)c->Note.DurationSpec >> 6;
      note->scale = (int)c->Note.Scale - (int)kScale0;
      note->tempo = c->Note.Tempo;
      n++;
    }
    out->count = n;
  }
  GSM_FreeMultiPartSMSInfo(&info);
  return 1;
}

/* Returns 1 with the picture in `out`, 0 when the first entry is not a known bitmap kind, and -1
   when the picture is larger than `pixels`. Once decode_parts has succeeded, each way out has to
   free `info`. */
int bench_gammu_picture_decode(const char* const* pdus, int count, struct bench_sm_picture* out, char* what,
                               size_t whatCap) {
  GSM_MultiPartSMSInfo info;
  const GSM_Bitmap* b;
  int x, y, kind = 0;
  if (decode_parts(pdus, count, &info) != 0) {
    snprintf(what, whatCap, "no multipart message");
    return 0;
  }
  say(what, whatCap, &info);
  memset(out, 0, sizeof *out);
  if (info.EntriesNum >= 1 && info.Entries[0].Bitmap) {
    switch (info.Entries[0].ID) {
      case SMS_NokiaOperatorLogo:
      case SMS_NokiaOperatorLogoLong: kind = BENCH_SM_LOGO; break;
      case SMS_NokiaCallerLogo: kind = BENCH_SM_CALLER; break;
      case SMS_NokiaPictureImageLong: kind = BENCH_SM_PICTURE; break;
      default: break;
    }
  }
  /* `kind` is still 0 if there was no entry, no bitmap or an ID not listed above. */
  if (kind == 0) {
    GSM_FreeMultiPartSMSInfo(&info);
    return 0;
  }
  /* `b` points into `info`, so all reads through it must come before the free at the end. */
  b = &info.Entries[0].Bitmap->Bitmap[0];
  out->kind = kind;
  out->width = (int)b->BitmapWidth;
  out->height = (int)b->BitmapHeight;
  if (out->width * out->height > (int)sizeof out->pixels) {
    GSM_FreeMultiPartSMSInfo(&info);
    return -1;
  }
  for (y = 0; y < out->height; y++)
    for (x = 0; x < out->width; x++) out->pixels[y * out->width + x] = GSM_IsPointBitmap((GSM_Bitmap*)b, x, y) ? 1 : 0;
  /* Takes at most nine characters of the code, and fewer if `network` is smaller. */
  snprintf(out->network, sizeof out->network, "%.9s", b->NetworkCode);
  /* Four bytes are reserved per character, as DecodeUnicode does not check its output. A longer
     text is left out, and `text` stays empty while the call still returns 1. */
  if (UnicodeLength(b->Text) < sizeof out->text / 4) DecodeUnicode(b->Text, out->text);
  GSM_FreeMultiPartSMSInfo(&info);
  return 1;
}
