// smskit sm decode|encode: smart messaging content (ringing tones, operator logos, caller icons,
// picture messages, vCard and vCalendar) as readable text, JSON, PNG and WAV, and the payloads and
// SMS-SUBMITs of such content. The pieces here are shared with send, pdu join and watch.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_message.h"
#include "smskit/xsms/sms_protocol.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

// The class and every field of a content object under its own name; a ringing tone also as
// "rtttl" and "instructions", a picture as its size and "preview" (one text row per pixel row,
// '#' black), a directory record as its "entries" with "params".
Json SmartContentToJson(const TSmartMessage& content);
// Readable lines of such a JSON view, each indented by `indent`.
void PrintSmartContent(std::ostream& out, const Json& content, const std::string& indent = "");

// "content" of a completed message whose destination port names smart messaging content, or
// "content_error" when its payload does not decode.
void AddSmartContent(Json& message, const TSMSProtocol& done);
// The "content" of a message as AddSmartContent put it, as lines indented by two, or its
// "content_error".
void PrintSmartContentOf(std::ostream& out, const Json& message);

// A plain square-wave rendering of the notes of a tone at their tempo and style, as a WAV file
// (8 kHz, 8 bits, mono; at most ten minutes).
std::string RingingToneWAV(const TSMRingingTone& tone);

// What `send` takes besides --text and --ems; Any() tells whether one is given.
struct TSmartSendOptions {
  std::string Ringtone, Logo, Icon, Picture, PictureText, VCard, VCalendar;
  int MCC = -1, MNC = -1;
  bool Any() const;
};
// Adds --ringtone, --logo (with --mcc, --mnc), --icon, --picture (with --picture-text), --vcard and
// --vcalendar to a command.
void AddSmartSendOptions(CLI::App& command, TSmartSendOptions& o);
// The submits of the content the options describe, to `to`. UsageError for a bad combination.
std::vector<std::unique_ptr<TSMSSubmit>> SmartSubmitsOf(const TSmartSendOptions& o, const std::string& to);

}  // namespace smskit::tool
